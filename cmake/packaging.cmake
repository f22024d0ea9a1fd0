# Installation and packages: the two programs in bin/, their manual pages in
# share/man/man1/ (compressed, as Debian installs them), and the licence; a
# Debian package of a native build and a zip of a Windows build, which carries
# the manuals as plain text beside the programs.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME "korvex-pellix")
set(CPACK_PACKAGE_CONTACT "The korvex developers <korvex@localhost>")

# The manual pages say which release they describe.
set(configured_manuals "")
foreach(page korvex pellix)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND configured_manuals ${CMAKE_BINARY_DIR}/man/${page}.1)
endforeach()

if(WIN32)
  install(TARGETS korvex pellix RUNTIME DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  find_program(MANDOC_PROGRAM mandoc)
  foreach(page korvex pellix)
    if(MANDOC_PROGRAM)
      add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/${page}.txt
        COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DPAGE=${CMAKE_BINARY_DIR}/man/${page}.1
                -DOUTPUT=${CMAKE_BINARY_DIR}/${page}.txt -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        VERBATIM)
      add_custom_target(${page}_manual_text ALL DEPENDS ${CMAKE_BINARY_DIR}/${page}.txt)
      install(FILES ${CMAKE_BINARY_DIR}/${page}.txt DESTINATION .)
    else()
      install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION .)
    endif()
  endforeach()
  set(CPACK_GENERATOR ZIP)
else()
  # What the install puts under the prefix, relative to it: the uninstall
  # removes exactly these, and the folders the install made for them.
  set(KORVEX_OWN_FOLDER ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  set(KORVEX_INSTALLED_FILES
      ${CMAKE_INSTALL_BINDIR}/korvex ${CMAKE_INSTALL_BINDIR}/pellix
      ${CMAKE_INSTALL_MANDIR}/man1/korvex.1.gz ${CMAKE_INSTALL_MANDIR}/man1/pellix.1.gz
      ${KORVEX_OWN_FOLDER}/copyright)
  set(KORVEX_FOLDERS_RECORD folders-made-by-install)
  set(install_folders . ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${KORVEX_OWN_FOLDER})
  set(install_folders_with_parents "")
  foreach(folder IN LISTS install_folders)
    while(NOT folder STREQUAL "." AND NOT folder STREQUAL "")
      list(APPEND install_folders_with_parents ${folder})
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  list(APPEND install_folders_with_parents .)
  list(REMOVE_DUPLICATES install_folders_with_parents)
  # Before any file: which of those folders this install makes, added to what
  # earlier installs into the prefix made. A staged install (DESTDIR, as cpack
  # makes its package) records nothing: the package manager owns its folders.
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      set(record \"\${CMAKE_INSTALL_PREFIX}/${KORVEX_OWN_FOLDER}/${KORVEX_FOLDERS_RECORD}\")
      set(made \"\")
      if(EXISTS \"\${record}\")
        file(STRINGS \"\${record}\" made)
      endif()
      foreach(folder ${install_folders_with_parents})
        if(folder STREQUAL \".\")
          set(path \"\${CMAKE_INSTALL_PREFIX}\")
        else()
          set(path \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
        endif()
        if(NOT EXISTS \"\${path}\")
          list(APPEND made \"\${folder}\")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES made)
      list(JOIN made \"\\n\" lines)
      file(WRITE \"\${record}\" \"\${lines}\\n\")
    endif()
  ")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
  add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/uninstall.cmake VERBATIM)

  install(TARGETS korvex pellix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(compressed_manuals "")
  foreach(page korvex pellix)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DPAGE=${CMAKE_BINARY_DIR}/man/${page}.1 -DOUTPUT=${compressed}
              -P ${PROJECT_SOURCE_DIR}/cmake/compress_manual.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/compress_manual.cmake
      VERBATIM)
    list(APPEND compressed_manuals ${compressed})
  endforeach()
  add_custom_target(compressed_manuals ALL DEPENDS ${compressed_manuals})
  install(FILES ${compressed_manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Debian's copyright file: who holds the copyright, and the licence itself.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE LICENSE_TEXT)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian_copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  set(CPACK_GENERATOR DEB)
endif()

# The packages carry the programs stripped: no debug information and no
# symbol table, about half their size; a build tree keeps both for debugging.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_PACKAGE_VENDOR "The korvex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Decompile compiled game levels to map source, and protect levels against it")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# What the programs load at run time follows how they are linked (the top-level
# KORVEX_STATIC_LINK); a fully static build depends on nothing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KORVEX_PACKAGE_DEPENDS}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
include(CPack)
