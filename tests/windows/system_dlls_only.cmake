# cmake -DOBJDUMP=... -DPROGRAM=... -P system_dlls_only.cmake
cmake_minimum_required(VERSION 3.25)
# Fails when PROGRAM imports a DLL that is not Windows' own (a MinGW runtime, a library).
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
set(system kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comctl32 comdlg32 shlwapi ws2_32
    crypt32 bcrypt secur32 iphlpapi normaliz msvcrt ucrtbase wldap32 uxtheme windowscodecs gdiplus
    dwmapi version winmm imm32 shcore msimg32 oleacc)
set(found)
foreach(line ${imports})
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  string(REGEX REPLACE "\\.dll$" "" base "${dll}")
  list(APPEND found ${dll})
  if(NOT base IN_LIST system AND NOT base MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which is not Windows' own")
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "no imports read from ${PROGRAM}")
endif()
message(STATUS "imports: ${found}")
