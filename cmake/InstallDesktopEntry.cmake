# Run by `cmake --install`: puts the desktop entry where desktops look for applications, naming
# the installed program by its full path (a prefix such as ~/.local need not be on PATH), then
# refreshes the desktop's caches so that file managers offer Kestrin for PDFs at once.
#
# Set by the install rules before this runs: KESTRIN_DESKTOP_SOURCE (the entry as written),
# KESTRIN_BINDIR and KESTRIN_DATADIR (relative to the prefix), KESTRIN_GENERATED_DIR.

set(kestrin_program "${CMAKE_INSTALL_PREFIX}/${KESTRIN_BINDIR}/kestrin")
set(kestrin_apps "${CMAKE_INSTALL_PREFIX}/${KESTRIN_DATADIR}/applications")

# A path of plain characters stands as it is, one with blanks is quoted; one with characters the
# entry would have to escape ("`$\%) keeps the bare name, found on PATH.
if(kestrin_program MATCHES "^[A-Za-z0-9_./+@:,~-]+$")
  set(kestrin_exec "${kestrin_program}")
elseif(NOT kestrin_program MATCHES "[\"`$\\\\%]")
  set(kestrin_exec "\"${kestrin_program}\"")
else()
  set(kestrin_exec "kestrin")
endif()

file(READ "${KESTRIN_DESKTOP_SOURCE}" kestrin_entry)
string(REGEX REPLACE "\nExec=kestrin " "\nExec=${kestrin_exec} " kestrin_entry "${kestrin_entry}")
file(WRITE "${KESTRIN_GENERATED_DIR}/kestrin.desktop" "${kestrin_entry}")
file(INSTALL DESTINATION "${kestrin_apps}" TYPE FILE FILES "${KESTRIN_GENERATED_DIR}/kestrin.desktop")

# Packages staged with DESTDIR leave the caches to the package's own triggers.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(KESTRIN_UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(KESTRIN_UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND "${KESTRIN_UPDATE_DESKTOP_DATABASE}" -q "${kestrin_apps}" RESULT_VARIABLE ignored)
  endif()
  find_program(KESTRIN_UPDATE_ICON_CACHE gtk-update-icon-cache)
  if(KESTRIN_UPDATE_ICON_CACHE)
    execute_process(COMMAND "${KESTRIN_UPDATE_ICON_CACHE}" -q -t -f "${CMAKE_INSTALL_PREFIX}/${KESTRIN_DATADIR}/icons/hicolor"
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
