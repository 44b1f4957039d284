# The fuzz targets and the libraries each one needs; shared by the libFuzzer build (fuzz/) and the
# replay of their corpora and regression inputs in the ordinary test suite (tests/fuzz).
set(FK_FUZZ_TARGETS
  game_datas      # the data-table loader
  player_records  # the JSON readers and writers of every player record
  player_save     # the start-up read of a whole save slot from the store
  envelope        # the response reader, the server-time reader, date-times and forms
  server          # the server's signed request handling over its SQLite store
  layout          # the layout loader
  animation       # the animation-data reader
  settings        # the settings file
)
set(FK_FUZZ_DEPS_game_datas fk_data)
set(FK_FUZZ_DEPS_player_records fk_player)
set(FK_FUZZ_DEPS_player_save fk_player)
set(FK_FUZZ_DEPS_envelope fk_net)
set(FK_FUZZ_DEPS_server fk_server)
set(FK_FUZZ_DEPS_layout fk_engine_core)
set(FK_FUZZ_DEPS_animation fk_engine_media)
set(FK_FUZZ_DEPS_settings fk_platform)

# fk_fuzz_entry(TARGET NAME): compiles fuzz target NAME's entry function into TARGET.
function(fk_fuzz_entry target name)
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz/targets/${name}.cpp")
  target_link_libraries(${target} PRIVATE ${FK_FUZZ_DEPS_${name}})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz" "${PROJECT_SOURCE_DIR}")
  fk_target_defaults(${target})
  target_compile_definitions(${target} PRIVATE FK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
