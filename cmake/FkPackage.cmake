# Debian packages by CPack (scripts/package builds them; tests/install checks them):
#
#   frostknight          the game, the simulator, the content, desktop entry, icon, metadata, man pages.
#                        Depends on the shared libraries it links (dpkg-shlibdeps) and the Chinese font;
#                        recommends frostknight-server, which a default build talks to on this machine.
#   frostknight-server   the server, its banned-word table, its man page, the systemd service with its
#                        environment file (a conffile) and the maintainer scripts for its user.
#
# Two packages, because they go to different machines: a game server needs neither SDL nor the
# 30 MB of CJK fonts, and a player's desktop needs no system user or service unless it asks for one.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "frostknight")
set(CPACK_PACKAGE_VENDOR "frostknight")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "frostknight")
# Each package's description (below) starts with its own one-line summary.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Installs run with DESTDIR and the real prefix, so the service is written for /usr/bin and its
# environment file lands in /etc (cmake/FkInstallService.cmake).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(FK_DEB_MAINTAINER "frostknight developers <dev@frostknight.invalid>" CACHE STRING
  "Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FK_DEB_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME "frostknight")
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "frostknight-server")
set(CPACK_DEBIAN_GAME_DESCRIPTION
  "single-player hero-defence game with a Chinese interface\nAs the commander you collect war-gods of six qualities, place them in a formation and send them\nagainst the waves of enemies and bosses that march on your defence tower: a campaign of 50\nchapters, five kinds of dungeons, summoning, equipment, shops, tasks and talents.\nAlso holds frostknight-sim, which runs the game's battles headless for balancing.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME "frostknight-server")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${PROJECT_SOURCE_DIR}/packaging/debian-server/conffiles"
  "${PROJECT_SOURCE_DIR}/packaging/debian-server/postinst"
  "${PROJECT_SOURCE_DIR}/packaging/debian-server/prerm"
  "${PROJECT_SOURCE_DIR}/packaging/debian-server/postrm")
set(CPACK_DEBIAN_SERVER_DESCRIPTION
  "game server of the hero-defence game frostknight\nServes the game's leaderboards, nicknames, server time and configuration over HTTP with signed\nrequests and answers, keeping the players in SQLite. Runs as the systemd service\nfrostknight-server under its own user, with its data in /var/lib/frostknight-server.")

include(CPack)
