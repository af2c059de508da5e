# Installs the desktop's part of the program into a prefix with a blank in its path, as
# `cmake --install build --prefix ~/.local` does, and checks what a desktop then finds: an entry
# that validates, starts the installed program and is offered for PDFs, and the icon it names.
#
# cmake -DBUILD_DIR=… -DPREFIX=… -DDATADIR=… -DBINDIR=… -DVALIDATE=… [-DUPDATE_DATABASE=…] -P

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component desktop --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_VARIABLE install_log ERROR_VARIABLE install_log)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "install failed: ${install_log}")
endif()

set(entry "${PREFIX}/${DATADIR}/applications/kestrin.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE valid OUTPUT_VARIABLE complaints
                ERROR_VARIABLE complaints)
if(NOT valid EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${complaints}")
endif()

# Read whole: a list of lines would turn the entry's semicolons into separators.
file(READ "${entry}" text)
string(REGEX MATCH "\nMimeType=[^\n]*" mime_line "${text}")
if(NOT mime_line MATCHES "[=;]application/pdf;")
  message(FATAL_ERROR "the entry is not offered for PDFs: ${mime_line}")
endif()
string(REGEX MATCH "\nExec=[^\n]*" exec_line "${text}")
if(NOT exec_line STREQUAL "\nExec=\"${PREFIX}/${BINDIR}/kestrin\" %F")
  message(FATAL_ERROR "the entry does not start the installed program: ${exec_line}")
endif()

if(NOT EXISTS "${PREFIX}/${DATADIR}/icons/hicolor/scalable/apps/kestrin.svg")
  message(FATAL_ERROR "no icon where the entry's Icon=kestrin is looked up")
endif()

# The cache file managers read for "Open With".
if(UPDATE_DATABASE)
  file(READ "${PREFIX}/${DATADIR}/applications/mimeinfo.cache" cache)
  string(REGEX MATCH "\napplication/pdf=[^\n]*" pdf_handlers "${cache}")
  if(NOT pdf_handlers MATCHES "[=;]kestrin\\.desktop;")
    message(FATAL_ERROR "the desktop's MIME cache does not list Kestrin for PDFs: ${pdf_handlers}")
  endif()
endif()
