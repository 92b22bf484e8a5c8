# The Debian packages k47105_<version>-<build>_amd64.deb and k47105-gui_<version>-<build>_amd64.deb
# (scripts/package.sh): configure with -DCMAKE_INSTALL_PREFIX=/usr, build, then run cpack in the
# build folder.

# The package revision is the program's build number, so the two never disagree.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/ProductInfo.h build_number_line
     REGEX "BuildNumber = QStringLiteral\\(\"[0-9]+\"\\)")
string(REGEX MATCH "[0-9]+" K47105_BUILD_NUMBER "${build_number_line}")

# Two packages from the one build: k47105 (the component server: the service, k47105cli, the
# manual pages, the unit, the database scripts; Qt Core, Sql and DBus) and k47105-gui (the
# component gui: the windows and the help pages they show; QtWidgets), so that a server without a
# desktop installs no desktop libraries. dpkg-shlibdeps finds each package's libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server gui)
set(CPACK_PACKAGE_NAME k47105)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(K47105_PACKAGE_VERSION ${PROJECT_VERSION}-${K47105_BUILD_NUMBER})
set(K47105_PACKAGE_CONTACT "K47105 maintainers <k47105@example.com>"
    CACHE STRING "The Debian package's maintainer, Name <address>")
set(CPACK_PACKAGE_CONTACT ${K47105_PACKAGE_CONTACT})
# A summary line, then lines of at most 79 characters.
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "copies approved LIMS results into Tidewell\n"
    "K47105 copies approved laboratory results from an Aspen LIMS database into\n"
    "Tidewell, a plant-operations data product, through Tidewell's stored\n"
    "procedures. It runs as the systemd service k47105. k47105cli configures it,\n"
    "tests its connections and imports by hand.")
list(JOIN CPACK_DEBIAN_SERVER_DESCRIPTION "" CPACK_DEBIAN_SERVER_DESCRIPTION)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "windows of K47105, which copies LIMS results into Tidewell\n"
    "The main window of K47105 (k47105 without NTSERVICE): its activity list,\n"
    "imports over a date range or of the variables picked, test imports, the\n"
    "connection test, and the help pages. The service and k47105cli are in the\n"
    "package k47105.")
list(JOIN CPACK_DEBIAN_GUI_DESCRIPTION "" CPACK_DEBIAN_GUI_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The unit goes to /lib/systemd/system, outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME k47105)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME k47105-gui)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${K47105_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the Qt SQL drivers of every database
# kind, unixODBC for SQL Server, Oracle and Access, and what makes the service user and home.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, unixodbc, systemd | systemd-sysusers, systemd | systemd-tmpfiles")
# sqlite3 creates the demo's databases (k47105cli demo).
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "sqlite3")
# The windows; ODBC drivers for a Tidewell or LIMS on SQL Server (FreeTDS from Debian, or
# Microsoft's msodbcsql18) and the PostgreSQL client for the stand-in databases; Oracle's driver
# does not come as a Debian package (README, "Tidewell on Oracle").
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "k47105-gui, tdsodbc | msodbcsql18, postgresql-client")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The windows run the core of k47105 of their own build, and take the tool bars' images from the
# icon theme. The help pages were in k47105 before the windows had a package of their own.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "k47105 (= ${K47105_PACKAGE_VERSION}), adwaita-icon-theme")
set(CPACK_DEBIAN_GUI_PACKAGE_BREAKS "k47105 (<< ${K47105_PACKAGE_VERSION})")
set(CPACK_DEBIAN_GUI_PACKAGE_REPLACES "k47105 (<< ${K47105_PACKAGE_VERSION})")

# The copyright file and the changelog every Debian package carries, dated by the last commit.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
set(ENV{SOURCE_DATE_EPOCH} ${K47105_SOURCE_DATE_EPOCH})
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${changelog}
     CONTENT "k47105 (${K47105_PACKAGE_VERSION}) stable; urgency=medium\n\n  * Release ${PROJECT_VERSION} build ${K47105_BUILD_NUMBER}.\n\n -- ${CPACK_PACKAGE_CONTACT}  ${changelog_date}\n"
     @ONLY)
add_custom_command(OUTPUT ${changelog}.gz COMMAND gzip -9nc ${changelog} > ${changelog}.gz DEPENDS ${changelog})
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/k47105
        COMPONENT server)
install(FILES ${changelog}.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/k47105-gui
        COMPONENT gui)

include(CPack)
