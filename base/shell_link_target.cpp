/*
 * Walks the bytes of a link from front to back and returns the local path it names.
 * ReadShellLinkTarget carries one offset through the parts, and the helpers move it past the part
 * they handle, so they must run in file order. ReadLinkInfo supplies the target, and ReadExtraData
 * may supply a second path to hold against it. The numbers come through Reader, and a part that
 * fails its checks makes the whole result nullopt.
 */
#include "base/shell_link_target.h"

#include <cstdint>

#include "base/path_compare.h"

namespace zem {
namespace {

constexpr uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} as stored.
constexpr unsigned char kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The first seven bits tell which optional parts follow the header; missing one of them would put
// every later offset in the wrong place.
enum LinkFlags : uint32_t {
  kHasIdList = 0x1,
  kHasLinkInfo = 0x2,
  kHasName = 0x4,
  kHasRelativePath = 0x8,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kHasIconLocation = 0x40,
  kIsUnicode = 0x80,
  kForceNoLinkInfo = 0x100,
  kHasExpString = 0x200,
};
constexpr uint32_t kLocalBasePathFlag = 0x1;  // LinkInfoFlags: VolumeIDAndLocalBasePath
// A header this long (36 bytes) has room for the two Unicode offsets at 28 and 32.
constexpr uint32_t kLinkInfoUnicodeHeader = 0x24;
constexpr uint32_t kEnvironmentBlock = 0xA0000001;
constexpr uint32_t kEnvironmentBlockSize = 0x314;  // size, signature, 260 ANSI bytes, 260 UTF-16 units

// A bounds-checked little-endian view of the link's bytes.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  size_t size() const { return bytes_.size(); }
  bool U16(size_t at, uint32_t* value) const { return Read(at, 2, value); }
  bool U32(size_t at, uint32_t* value) const { return Read(at, 4, value); }
  // Unlike U16 and U32 this does not check |at|; the caller must have shown that it is below
  // size().
  unsigned char Byte(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view Bytes(size_t at, size_t size) const { return bytes_.substr(at, size); }

  // The NUL-terminated ANSI text at |at|, ending before |end|.
  bool AnsiZ(size_t at, size_t end, std::string* text) const {
    // Text without a NUL before both limits is refused and leaves |*text| as it was.
    for (size_t i = at; i < end && i < size(); ++i) {
      if (Byte(i) == 0) {
        *text = std::string(bytes_.substr(at, i - at));
        return true;
      }
    }
    return false;
  }
  // The NUL-terminated UTF-16 text at |at|, ending before |end|.
  bool Utf16Z(size_t at, size_t end, std::wstring* text) const {
    text->clear();
    for (size_t i = at; i + 2 <= end && i + 2 <= size(); i += 2) {
      uint32_t unit = 0;
      // The result needs no test, as the loop condition has shown that two bytes are there.
      U16(i, &unit);
      if (unit == 0) return true;
      *text += static_cast<wchar_t>(unit);
    }
    return false;
  }

 private:
  bool Read(size_t at, size_t width, uint32_t* value) const {
    // Compares by subtraction, after |at| is known to be within the size, so that a large |at|
    // cannot wrap round as at + width could.
    if (at > size() || size() - at < width) return false;
    *value = 0;
    for (size_t i = 0; i < width; ++i) *value |= static_cast<uint32_t>(Byte(at + i)) << (8 * i);
    return true;
  }
  std::string_view bytes_;
};

std::optional<std::wstring> AsciiOnly(std::string_view ansi) {
  std::wstring wide;
  for (char c : ansi) {
    // What a byte from 0x80 up means depends on the code page, so the text is refused rather than
    // misread.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    wide += static_cast<wchar_t>(c);
  }
  return wide;
}

// The item id list: a size, then items (each a size and data) up to a
// zero size, which ends exactly where the list's size says.
bool SkipIdList(const Reader& link, size_t* at) {
  uint32_t list_size = 0;
  if (!link.U16(*at, &list_size)) return false;
  const size_t start = *at + 2, end = start + list_size;
  if (end > link.size()) return false;
  for (size_t item = start;;) {
    uint32_t item_size = 0;
    if (item + 2 > end || !link.U16(item, &item_size)) return false;
    if (item_size == 0) {
      if (item + 2 != end) return false;
      break;
    }
    // An item's size counts its own two bytes, so a smaller one is malformed. With a list size of
    // 6, an item of 4 leads to start + 4, where the zero size ends exactly at start + 6.
    if (item_size < 2 || item_size > end - item) return false;
    item += item_size;
  }
  *at = end;
  return true;
}

// The local path of the location structure at |at| (its size skipped too).
bool ReadLinkInfo(const Reader& link, size_t* at, AnsiTextDecoder decode_ansi, std::optional<std::wstring>* path) {
  const size_t start = *at;
  uint32_t size = 0, header = 0, flags = 0, base = 0, suffix = 0;
  // The successful read shows that |start| is within the link, so the subtraction cannot wrap.
  // 0x1C covers the seven 4-byte fields up to the suffix offset at 24.
  if (!link.U32(start, &size) || size < 0x1C || size > link.size() - start) return false;
  const size_t end = start + size;
  if (!link.U32(start + 4, &header) || header < 0x1C || header > size || !link.U32(start + 8, &flags) ||
      !link.U32(start + 16, &base) || !link.U32(start + 24, &suffix)) {
    return false;
  }
  *at = end;
  // |at| has already moved past the structure, so the walk goes on with |path| left unset.
  if (!(flags & kLocalBasePathFlag)) return true;  // a network location only: no local path
  uint32_t base_unicode = 0, suffix_unicode = 0;
  if (header >= kLinkInfoUnicodeHeader &&
      (!link.U32(start + 28, &base_unicode) || !link.U32(start + 32, &suffix_unicode))) {
    return false;
  }
  // Offsets count from the start of the structure, and 0 stands for absent. One below |header|
  // would point into the header fields, one from |size| on outside the structure.
  for (uint32_t offset : {base, suffix, base_unicode, suffix_unicode}) {
    if (offset != 0 && (offset < header || offset >= size)) return false;
  }
  if (base == 0) return false;
  std::string ansi_base, ansi_suffix;
  if (!link.AnsiZ(start + base, end, &ansi_base) || (suffix != 0 && !link.AnsiZ(start + suffix, end, &ansi_suffix))) {
    return false;
  }
  // The Unicode text wins where present, but the ANSI text above must be well formed even then.
  if (base_unicode != 0) {
    std::wstring wide_base, wide_suffix;
    if (!link.Utf16Z(start + base_unicode, end, &wide_base) ||
        (suffix_unicode != 0 && !link.Utf16Z(start + suffix_unicode, end, &wide_suffix))) {
      return false;
    }
    *path = wide_base + wide_suffix;
    return true;
  }
  *path = (decode_ansi ? decode_ansi : AsciiOnly)(ansi_base + ansi_suffix);
  return path->has_value();
}

// One string of the string data: a count of characters, then the characters.
bool SkipString(const Reader& link, bool unicode, size_t* at) {
  uint32_t count = 0;
  if (!link.U16(*at, &count)) return false;
  // The count is in characters: 5 take 10 bytes when the link is Unicode. The count field was
  // read, so the subtraction below cannot wrap.
  const size_t bytes = static_cast<size_t>(count) * (unicode ? 2 : 1);
  if (bytes > link.size() - *at - 2) return false;
  *at += 2 + bytes;
  return true;
}

// The extra data blocks up to the terminal block (a size below 4); the
// target of an environment-variable block, when there is one.
bool ReadExtraData(const Reader& link, size_t at, std::optional<std::wstring>* environment_target) {
  for (;;) {
    uint32_t size = 0, signature = 0;
    if (!link.U32(at, &size)) return false;
    if (size < 4) return true;
    // At least 8 bytes, for size and signature, which also means that each round moves |at|
    // forward.
    if (size < 8 || size > link.size() - at || !link.U32(at + 4, &signature)) return false;
    if (signature == kEnvironmentBlock) {
      if (size != kEnvironmentBlockSize) return false;
      std::wstring target;
      // Skips size, signature and the ANSI copy: the UTF-16 copy runs from 268 to 788. If there
      // are several such blocks, the last one counts.
      if (!link.Utf16Z(at + 8 + 260, at + size, &target)) return false;
      *environment_target = target;
    }
    at += size;
  }
}

}  // namespace

std::optional<std::wstring> ReadShellLinkTarget(std::string_view bytes, AnsiTextDecoder decode_ansi) {
  const Reader link(bytes);
  uint32_t header = 0, flags = 0;
  // The size test comes before the class id is compared, so that bytes 4 to 19 are known to exist.
  if (!link.U32(0, &header) || header != kHeaderSize || link.size() < kHeaderSize ||
      link.Bytes(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClassId), 16) ||
      !link.U32(20, &flags)) {
    return std::nullopt;
  }
  size_t at = kHeaderSize;
  if ((flags & kHasIdList) && !SkipIdList(link, &at)) return std::nullopt;
  std::optional<std::wstring> target;
  if ((flags & kHasLinkInfo) && !ReadLinkInfo(link, &at, decode_ansi, &target)) return std::nullopt;
  // Dropped only after it was read, since its size is what leads to the strings. Without a
  // location no target is left, and such a link ends in nullopt.
  if (flags & kForceNoLinkInfo) target.reset();  // the shell ignores the location then
  // Listed in the order in which the strings are stored; SkipString relies on it.
  for (uint32_t string_flag : {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
    if ((flags & string_flag) && !SkipString(link, (flags & kIsUnicode) != 0, &at)) return std::nullopt;
  }
  std::optional<std::wstring> environment_target;
  if (!ReadExtraData(link, at, &environment_target)) return std::nullopt;
  // The block counts only when its flag is set. The texts are compared unexpanded, so a path with
  // a %variable% in it does not match a plain local path.
  if ((flags & kHasExpString) && environment_target &&
      (!target || !PathsEqual(*environment_target, *target))) {
    return std::nullopt;
  }
  if (!target || target->empty()) return std::nullopt;
  return target;
}

}  // namespace zem
