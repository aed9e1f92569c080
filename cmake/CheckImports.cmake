# cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P CheckImports.cmake
# Fails when a shipped program imports a DLL statically that is no KnownDLL.
# Windows resolves static imports before the program runs, from the
# program's own folder first (a Downloads folder, for a downloaded
# installer), except for the KnownDLLs, which always come from the system:
# every other system DLL is loaded at run time from the system folder
# (base/win/system_library.h).
set(known_dlls
  # HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of
  # Windows 7 to 11 (those all of them share), and ntdll, which every
  # process has before its imports are resolved.
  advapi32.dll clbcatq.dll combase.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll
  kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll
  rpcrt4.dll sechost.dll setupapi.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll
  ntdll.dll)
set(failed "")
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  if(NOT names)
    message(FATAL_ERROR "${program}: no imports found (is it a PE file?)")
  endif()
  foreach(line ${names})
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    list(FIND known_dlls "${lower}" at)
    if(at EQUAL -1)
      string(APPEND failed "  ${program} imports ${dll}, which is no KnownDLL\n")
    else()
      message(STATUS "${program}: ${dll}")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "static imports that a planted DLL could stand in for:\n${failed}")
endif()
