# Installing and packaging: `cmake --install` puts afixcdl1, kex and the
# demo-database generator in bin/, libkex in lib/ (shared, as the build makes
# it: the procedures of every layer register themselves when a program loads
# it, and the suite's other programs share the one copy), _sdtdata.dbf in
# share/korvane/ and the manual pages, made from the programs' --help by
# help2man, in share/man/man1/. `cpack -G DEB` makes the Debian package of
# that layout under /usr.

install(TARGETS kex LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS afixcdl1 kex_cli korvane-demo-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, written from the built programs' --help and --version
# (help2man reads the GNU layout both print), compressed as Debian keeps them.
find_program(KEX_HELP2MAN help2man)
if(KEX_HELP2MAN)
  set(kex_man_pages)
  foreach(page IN ITEMS
          "afixcdl1|afixcdl1|repair the log dates of the purchase-document lines"
          "kex|kex_cli|call the procedures of the KEX library by name")
    string(REPLACE "|" ";" page "${page}")
    list(GET page 0 name)
    list(GET page 1 target)
    list(GET page 2 summary)
    set(out ${CMAKE_BINARY_DIR}/man/${name}.1)
    add_custom_command(
      OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${KEX_HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${summary}"
              --output=${out} $<TARGET_FILE:${target}>
      COMMAND gzip -9nf ${out}
      DEPENDS ${target}
      COMMENT "Writing the manual page ${name}(1)"
      VERBATIM)
    list(APPEND kex_man_pages ${out}.gz)
  endforeach()
  add_custom_target(kex_man_pages ALL DEPENDS ${kex_man_pages})
  install(FILES ${kex_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (scripts/install-deps.sh installs it)")
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <korvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "log-date repair program afixcdl1 and the KEX support library")
set(CPACK_PACKAGE_DESCRIPTION
    "afixcdl1 repairs the log dates of a business suite's purchase-document lines over ODBC; kex calls the procedures of the KEX support library by name.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries' packages found by dpkg-shlibdeps; the ODBC drivers
# are loaded by name, so they are named here: SQLite's for the embedded
# default database, PostgreSQL's as a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql")
include(CPack)
