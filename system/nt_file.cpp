#include "system/nt_file.h"

namespace zem::system {

NTSTATUS NtCreateFileByName(const NtFileRequest& request, HANDLE* handle) {
  UNICODE_STRING name;
  name.Buffer = const_cast<wchar_t*>(request.name.c_str());
  name.Length = static_cast<USHORT>(request.name.size() * sizeof(wchar_t));
  name.MaximumLength = name.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &name, OBJ_CASE_INSENSITIVE, request.parent, request.descriptor);
  IO_STATUS_BLOCK io = {};
  HANDLE opened = nullptr;
  const NTSTATUS status = ::NtCreateFile(&opened, request.access, &object, &io, nullptr, request.attributes,
                                         request.share, request.disposition, request.options, nullptr, 0);
  if (status >= 0) *handle = opened;
  return status;
}

}  // namespace zem::system
