# The installed layout (cmake --install, and the Debian packages made from it by cmake/FkPackage.cmake):
#
#   bin/frostknight, bin/frostknight-sim, bin/frostknight-server
#   share/frostknight/             the content: GameDatas/, ui/, Audio/ (with the generated sounds), art...
#   share/frostknight/sim/         the simulator's progression profile
#   share/frostknight/server/      the server's defaults (its banned-word table)
#   share/applications/, share/icons/hicolor/scalable/apps/, share/metainfo/   desktop integration
#   share/man/man6/, share/man/man8/                                            man pages
#   lib/systemd/system/frostknight-server.service, and its environment file in etc/default/
#                                  (/etc/default when the prefix is /usr)
#
# Two components: "game" (the game, the simulator and the content) and "server".
# The programs find share/frostknight/ from their own place (see src/platform/Paths.h), so any prefix works.
include(GNUInstallDirs)
set(FK_INSTALL_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/frostknight")
set(FK_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# ---- man pages, from the programs' own --help (help2man) plus packaging/man/<program>.h2m ----------
find_program(FK_HELP2MAN help2man)
if(NOT FK_HELP2MAN)
  message(WARNING "help2man not found (scripts/setup installs it): no man pages")
endif()
# fk_man_page(TARGET SECTION): builds <target>.<section>.gz and installs it with the target's component.
function(fk_man_page target section component)
  if(NOT FK_HELP2MAN OR NOT TARGET ${target})
    return()
  endif()
  set(dir "${PROJECT_BINARY_DIR}/man")
  set(page "${dir}/${target}.${section}")
  set(include "${FK_PACKAGING_DIR}/man/${target}.h2m")
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/home"
    # A clean home: no settings file of the builder's can change or break the --help run.
    COMMAND "${CMAKE_COMMAND}" -E env HOME=${dir}/home XDG_CONFIG_HOME=${dir}/home XDG_DATA_HOME=${dir}/home
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            "${FK_HELP2MAN}" --no-info --no-discard-stderr --section=${section}
            --version-string=${PROJECT_VERSION} --include=${include} --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf "${page}"
    DEPENDS ${target} "${include}"
    COMMENT "Man page ${target}(${section})"
    VERBATIM)
  add_custom_target(fk_man_${target} ALL DEPENDS "${page}.gz")
  install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" COMPONENT ${component})
endfunction()

# The packages' dependencies come from the programs' needed libraries (dpkg-shlibdeps): a program records
# only the libraries it really uses, whatever its libraries' link interfaces bring along (the server
# would otherwise need SDL in some build types, through the platform library).
foreach(program frostknight frostknight-sim frostknight-server)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE LINKER:--as-needed)
  endif()
endforeach()

# ---- the game ------------------------------------------------------------------------------------
if(TARGET frostknight)
  install(TARGETS frostknight RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
  # Everything under assets/, the sounds generated at build time (tools/soundgen) included.
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION "${FK_INSTALL_SHARE_DIR}" COMPONENT game
    PATTERN ".*" EXCLUDE
    PATTERN "*~" EXCLUDE
    PATTERN "*.swp" EXCLUDE)
  install(FILES "${FK_PACKAGING_DIR}/frostknight.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
  install(FILES "${FK_PACKAGING_DIR}/frostknight.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT game)
  configure_file("${FK_PACKAGING_DIR}/frostknight.metainfo.xml" "${PROJECT_BINARY_DIR}/packaging/frostknight.metainfo.xml"
    @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/frostknight.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)
  fk_man_page(frostknight 6 game)
endif()

if(TARGET frostknight-sim)
  install(TARGETS frostknight-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
  install(FILES "${PROJECT_SOURCE_DIR}/tools/sim/profile.json" DESTINATION "${FK_INSTALL_SHARE_DIR}/sim"
    COMPONENT game)
  fk_man_page(frostknight-sim 6 game)
endif()

# ---- the server ----------------------------------------------------------------------------------
if(TARGET frostknight-server)
  install(TARGETS frostknight-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server)
  # Its own copy of the banned-word table, so the server package stands without the game's.
  install(FILES "${PROJECT_SOURCE_DIR}/assets/GameDatas/PingBiCiKu" DESTINATION "${FK_INSTALL_SHARE_DIR}/server"
    COMPONENT server)
  fk_man_page(frostknight-server 8 server)
  # The service names the installed program and the environment file, so both are written at install
  # time, for the prefix of that install.
  install(CODE "set(FK_PACKAGING_DIR \"${FK_PACKAGING_DIR}\")" COMPONENT server)
  install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/FkInstallService.cmake" COMPONENT server)
endif()
