# Unity build of the libraries and programs. A source whose file-local names (anonymous namespace) clash with
# another's, or whose members use such types, compiles on its own.
set_target_properties(pm_engine pm_game pm_rewardd pathmerge pathmerge-rewardd PROPERTIES UNITY_BUILD ON)
set(pm_unity_alone
  engine/particles/ParticleSystem.cpp engine/platform/Engine.cpp engine/platform/SceneRenderer.cpp
  engine/platform/TextRenderer.cpp
  game/prize/IphoneGroups.cpp game/prize/IphoneWidgets.cpp game/ui/GameUIController.cpp game/ui/LevelBar.cpp
  game/ui/ToolBar.cpp game/ui/TopInfo.cpp
  server/PostgresReviewStore.cpp server/RequestTrace.cpp server/RewardServer.cpp server/SqliteReviewStore.cpp)
list(TRANSFORM pm_unity_alone PREPEND ${PROJECT_SOURCE_DIR}/)
set_source_files_properties(${pm_unity_alone} TARGET_DIRECTORY pm_engine pm_game pm_rewardd
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
