# Finds MuPDF (static archives, as Debian ships them) and the libraries those
# archives need. Yields the imported target MuPDF::MuPDF.
# MuPDF's pkg-config file names an older version and omits harfbuzz, so the
# archives are listed here instead.

find_path(MuPDF_INCLUDE_DIR NAMES mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES libmupdf.a mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third)

set(_mupdf_deps harfbuzz freetype jbig2dec jpeg openjp2 mujs gumbo z)
set(_mupdf_dep_paths)
set(_mupdf_missing)
foreach(_dep IN LISTS _mupdf_deps)
  find_library(MuPDF_DEP_${_dep} NAMES ${_dep})
  if(MuPDF_DEP_${_dep})
    list(APPEND _mupdf_dep_paths "${MuPDF_DEP_${_dep}}")
  else()
    list(APPEND _mupdf_missing ${_dep})
  endif()
endforeach()

if(MuPDF_INCLUDE_DIR AND EXISTS "${MuPDF_INCLUDE_DIR}/mupdf/fitz/version.h")
  file(STRINGS "${MuPDF_INCLUDE_DIR}/mupdf/fitz/version.h" _mupdf_version_line
       REGEX "^#define FZ_VERSION \"[^\"]+\"")
  string(REGEX REPLACE "^#define FZ_VERSION \"([^\"]+)\".*" "\\1" MuPDF_VERSION "${_mupdf_version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF
  REQUIRED_VARS MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_INCLUDE_DIR
  VERSION_VAR MuPDF_VERSION)

if(MuPDF_FOUND AND _mupdf_missing)
  message(FATAL_ERROR "MuPDF link dependencies not found: ${_mupdf_missing}")
endif()

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  set_target_properties(MuPDF::MuPDF PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};${_mupdf_dep_paths};m")
endif()

mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY)
