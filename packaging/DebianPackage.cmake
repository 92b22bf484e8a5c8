# The Debian package k47105_<version>-<build>_amd64.deb (scripts/package.sh): configure with
# -DCMAKE_INSTALL_PREFIX=/usr, build, then run cpack in the build folder.

# The package revision is the program's build number, so the two never disagree.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/ProductInfo.h build_number_line
     REGEX "BuildNumber = QStringLiteral\\(\"[0-9]+\"\\)")
string(REGEX MATCH "[0-9]+" K47105_BUILD_NUMBER "${build_number_line}")

# One package: k47105 holds the service and the windows (QtWidgets, which dpkg-shlibdeps finds);
# without a display the windows are never opened.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k47105)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(K47105_PACKAGE_CONTACT "K47105 maintainers <k47105@example.com>"
    CACHE STRING "The Debian package's maintainer, Name <address>")
set(CPACK_PACKAGE_CONTACT ${K47105_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies approved LIMS results into Tidewell")
# Lines of at most 79 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "K47105 copies approved laboratory results from an Aspen LIMS database into\n"
    "Tidewell, a plant-operations data product, through Tidewell's stored\n"
    "procedures. It runs as the systemd service k47105. k47105cli configures it,\n"
    "tests its connections and imports by hand.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The unit goes to /lib/systemd/system, outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${K47105_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the Qt SQL drivers of every database
# kind, unixODBC for SQL Server, Oracle and Access, what makes the service user and home, and the
# icon theme the windows' tool bars take their images from.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, unixodbc, systemd | systemd-sysusers, systemd | systemd-tmpfiles, adwaita-icon-theme")
# sqlite3 creates the demo's databases (k47105cli demo).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sqlite3")
# ODBC drivers for a Tidewell or LIMS on SQL Server (FreeTDS from Debian, or Microsoft's
# msodbcsql18) and the PostgreSQL client for the stand-in databases; Oracle's driver does not come
# as a Debian package (README, "Tidewell on Oracle").
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc | msodbcsql18, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file and the changelog every Debian package carries.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${changelog}
     CONTENT "k47105 (${PROJECT_VERSION}-${K47105_BUILD_NUMBER}) stable; urgency=medium\n\n  * Release ${PROJECT_VERSION} build ${K47105_BUILD_NUMBER}.\n\n -- ${CPACK_PACKAGE_CONTACT}  ${changelog_date}\n"
     @ONLY)
add_custom_command(OUTPUT ${changelog}.gz COMMAND gzip -9nc ${changelog} > ${changelog}.gz DEPENDS ${changelog})
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/k47105)

include(CPack)
