// What a roll back of an update does with each link its snapshot kept
// (system/install_snapshot.h). The snapshot copies the product's link files
// as bytes before the update changes them; the per-user link folders are
// the user's own, so what was copied may be anything a user put at a
// link's path. The elevated roll back puts a link back only where the
// product itself makes links, and only when the bytes are a link of the
// product: a shell link whose target lies in the install folder.
//
// Portable: decisions over paths and the target read from the bytes
// (base/shell_link_target.h); the caller does the file work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

enum class SnapshotLinkAction {
  kRestore,              // write the kept bytes back at the link's path
  kRemove,               // the link was not there: remove what is there now
  kSkipNotALinkPath,     // not a path the product makes a link at
  kSkipNotAProductLink,  // not a shell link, or one that leads out of the install folder
};

// Where the product makes links, for the user restoring, both scopes.
struct ProductLinkPlaces {
  // Every link path (folder and name), when the link names are known.
  std::vector<std::wstring> link_paths;
  // The folders the links go in, for a roll back that runs before the link
  // names can be known (they are UI texts, and a run ends an update cut
  // short before it has read its string table): then a plain ".lnk" name
  // right in one of these folders is taken as the product's.
  std::vector<std::wstring> link_folders;
};

// A link that was there: |entry_path| as the snapshot names it, |target|
// what the kept bytes link to (nullopt: not a shell link),
// |install_folder| the folder the update was of.
[[nodiscard]] SnapshotLinkAction DecideSnapshotLinkRestore(std::wstring_view entry_path,
                                                           const ProductLinkPlaces& places,
                                                           const std::optional<std::wstring>& target,
                                                           std::wstring_view install_folder);

// A link that was not there: removed again only at a product link path.
[[nodiscard]] SnapshotLinkAction DecideSnapshotLinkRemoval(std::wstring_view entry_path,
                                                           const ProductLinkPlaces& places);

// A plain local path the shell reads one way only: "X:\" and then
// components that are not empty, ".", "..", and hold no "/", ":" or other
// character a file name cannot have.
[[nodiscard]] bool IsPlainLocalPath(std::wstring_view path);

[[nodiscard]] const wchar_t* DescribeSnapshotLinkAction(SnapshotLinkAction action);

}  // namespace zem
