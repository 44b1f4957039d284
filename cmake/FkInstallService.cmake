# Runs at install time (cmake --install, cpack): writes the frostknight-server service for the prefix
# being installed to, and its environment file. FK_PACKAGING_DIR is set by cmake/FkInstall.cmake.
#
#   PREFIX/lib/systemd/system/frostknight-server.service   ExecStart=PREFIX/bin/frostknight-server
#   ETC/default/frostknight-server                         ETC: /etc for the prefix /usr, else PREFIX/etc
set(_fk_prefix "${CMAKE_INSTALL_PREFIX}")
if(_fk_prefix STREQUAL "/usr")
  set(FK_SYSCONFDIR "/etc")
else()
  set(FK_SYSCONFDIR "${_fk_prefix}/etc")
endif()
set(FK_BINDIR "${_fk_prefix}/bin")

# The unit is written straight to its place (DESTDIR included) and recorded like any installed file.
set(_fk_unit "${_fk_prefix}/lib/systemd/system/frostknight-server.service")
message(STATUS "Installing: $ENV{DESTDIR}${_fk_unit}")
file(READ "${FK_PACKAGING_DIR}/frostknight-server.service.in" _fk_text)
string(CONFIGURE "${_fk_text}" _fk_text @ONLY)
file(WRITE "$ENV{DESTDIR}${_fk_unit}" "${_fk_text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_fk_unit}")

# file(INSTALL) adds DESTDIR by itself. The file is the operator's: an existing one is kept, as dpkg keeps
# a changed conffile.
if(NOT EXISTS "$ENV{DESTDIR}${FK_SYSCONFDIR}/default/frostknight-server")
  file(INSTALL "${FK_PACKAGING_DIR}/frostknight-server.default" DESTINATION "${FK_SYSCONFDIR}/default"
    RENAME frostknight-server)
endif()
