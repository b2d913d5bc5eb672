# cmake -P cmake/uninstall.cmake MANIFEST: removes the files an install laid
# out, as its manifest lists them, below $DESTDIR when that is set (the
# manifest leaves it out: give the same DESTDIR as to the install). Folders
# stay: the hicolor theme's and the others are shared with other programs.
set(manifest ${CMAKE_ARGV3})
if(NOT manifest OR NOT EXISTS ${manifest})
  message(FATAL_ERROR "no install manifest at '${manifest}': nothing was installed from this build folder")
endif()
file(STRINGS ${manifest} files)
foreach(listed ${files})
  set(f "$ENV{DESTDIR}${listed}")
  if(EXISTS ${f} OR IS_SYMLINK ${f})
    message(STATUS "Removing ${f}")
    file(REMOVE ${f})
  endif()
endforeach()
