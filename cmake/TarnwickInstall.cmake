# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it:
# the two programs, the desktop entry, the AppStream metadata, the report file type, the icons,
# the man pages and the user guide.
include(GNUInstallDirs)

set(TARNWICK_APP_ID org.tarnwick.Tarnwick)
set(TARNWICK_REPORT_MIME_ICON application-x-tarnwick-report)
set(TARNWICK_SCREENSHOT_URL "" CACHE STRING
    "Web address of docs/screenshot.png, listed in the AppStream metadata (no screenshot listed when empty)")
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick maintainers <tarnwick@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

install(TARGETS tarnwick tarnwick-crawl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES share/applications/${TARNWICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES share/mime/${TARNWICK_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# AppStream takes screenshots by web address only.
if(TARNWICK_SCREENSHOT_URL)
  string(CONCAT TARNWICK_METAINFO_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The main window after crawling a small site</caption>\n"
    "      <image>${TARNWICK_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
else()
  set(TARNWICK_METAINFO_SCREENSHOTS "")
endif()
configure_file(share/metainfo/${TARNWICK_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/share/metainfo/${TARNWICK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/${TARNWICK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The program's icon, and the same picture for its report files.
foreach(kind apps mimetypes)
  if(kind STREQUAL apps)
    set(name ${TARNWICK_APP_ID})
  else()
    set(name ${TARNWICK_REPORT_MIME_ICON})
  endif()
  install(FILES share/icons/${TARNWICK_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${kind} RENAME ${name}.svg)
  foreach(size 32 48 64 128 256)
    install(FILES share/icons/${TARNWICK_APP_ID}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${kind} RENAME ${name}.png)
  endforeach()
endforeach()

foreach(page tarnwick tarnwick-crawl)
  configure_file(share/man/${page}.1.in ${CMAKE_BINARY_DIR}/share/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/share/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The program looks for its guide in ../share/doc/tarnwick/ beside its bin/ folder.
install(FILES docs/user-guide.html docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "crawl a web site and write its sitemaps")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick crawls one web site from a start URL with up to 40 connections at once, shows every URL it finds in a sortable grid (status, reason, title, content type, redirect target, sitemap tags) and writes an XML sitemap, HTML sitemap pages, a URL list and a CSV table. Projects are saved and reopened as report files. tarnwick-crawl runs the same crawl without a window.")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The dependencies are the packages of the shared libraries the two programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
