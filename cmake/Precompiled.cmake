# Precompiled headers. A file's parse time goes mostly to what it includes: the standard library,
# nlohmann::json, Qt, QCoro, GoogleTest and the model's header. Targets that compile with the same
# flags form a family that shares one precompiled header, built once by a target of its own
# (ruvo_pch_<family>); the others reuse it. A header belongs to a family when most of its files include
# it. Each header costs 4-10 s of CPU and 120-320 MB of disk, so there are few.
#
# GCC takes a precompiled header only when the options and macros agree, and otherwise reads the
# headers as usual (slower, never wrong; CMake's -Winvalid-pch says so). The macros defined when the
# header was built enter every file that uses it, so an owner defines no macro its users lack: its Qt
# modules are those of every user, and test code (-O0) has owners of its own.
#
# The sanitized and fuzz builds turn them off (CMAKE_DISABLE_PRECOMPILE_HEADERS): there every file
# sees only what it includes itself, so a missing include fails in CI.

set(ruvo_pch_core_headers
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)
set(ruvo_pch_model_headers
  ${ruvo_pch_core_headers} <QObject> <QPointer> <QString> <QFuture> <QtConcurrent/QtConcurrentRun>
  <QCoro/QCoroTask> <QCoro/QCoroFuture> [["AppModel/AppModel.h"]])
set(ruvo_pch_view_headers
  ${ruvo_pch_model_headers} <QWidget> <QPainter> <QHBoxLayout> <QVBoxLayout> <QFontMetricsF> <QEvent> <cmath>)
set(ruvo_pch_core_deps nlohmann_json::nlohmann_json)
set(ruvo_pch_model_deps ${ruvo_pch_core_deps} Qt6::Core Qt6::Concurrent QCoro6::Core)
set(ruvo_pch_view_deps ${ruvo_pch_model_deps} Qt6::Gui Qt6::Widgets)

# ruvo_precompiled(family HEADERS ... DEPS ... [OPTIONS ...]): the family's owner.
function(ruvo_precompiled family)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS;OPTIONS" ${ARGN})
  set(owner ruvo_pch_${family})
  add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
  target_link_libraries(${owner} PRIVATE ${ARG_DEPS} ruvo_warnings)
  target_include_directories(${owner} PRIVATE ${PROJECT_SOURCE_DIR}/Sources)
  target_compile_options(${owner} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${owner} PRIVATE ${ARG_HEADERS})
endfunction()

# ruvo_use_precompiled(family targets...)
function(ruvo_use_precompiled family)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM ruvo_pch_${family})
  endforeach()
endfunction()

# Base and System include little: loading the header would cost them more than it saves.
ruvo_precompiled(core HEADERS ${ruvo_pch_core_headers} DEPS ${ruvo_pch_core_deps})
ruvo_use_precompiled(core
  ruvo_platform ruvo_process_model ruvo_process_classification ruvo_process_control ruvo_claude
  ruvo_providers ruvo_kubernetes ruvo_process_core ruvo_docker_client ruvo_persistence ruvo_shared_state
  ruvo_drawing)

ruvo_precompiled(model HEADERS ${ruvo_pch_model_headers} DEPS ${ruvo_pch_model_deps})
ruvo_use_precompiled(model ruvo_app_model)

ruvo_precompiled(views HEADERS ${ruvo_pch_view_headers} DEPS ${ruvo_pch_view_deps})
ruvo_use_precompiled(views ruvo_app_ui ruvo_app ruvo)

if(RUVO_BUILD_TESTS)
  ruvo_precompiled(tests
    HEADERS ${ruvo_pch_core_headers} <gtest/gtest.h>
    DEPS ${ruvo_pch_core_deps} GTest::gtest OPTIONS ${RUVO_TEST_OPTIONS})
  ruvo_use_precompiled(tests
    ruvo_base_tests ruvo_platform_tests ruvo_process_model_tests ruvo_process_system_tests
    ruvo_process_classification_tests ruvo_process_control_tests ruvo_claude_tests ruvo_providers_tests
    ruvo_kubernetes_tests ruvo_process_core_tests ruvo_docker_client_tests ruvo_persistence_tests
    ruvo_shared_state_tests ruvo_drawing_tests)

  ruvo_precompiled(model_tests
    HEADERS ${ruvo_pch_model_headers} <gtest/gtest.h>
    DEPS ${ruvo_pch_model_deps} GTest::gtest OPTIONS ${RUVO_TEST_OPTIONS})
  ruvo_use_precompiled(model_tests ruvo_app_model_tests)

  ruvo_precompiled(view_tests
    HEADERS ${ruvo_pch_view_headers} <gtest/gtest.h>
    DEPS ${ruvo_pch_view_deps} GTest::gtest OPTIONS ${RUVO_TEST_OPTIONS})
  ruvo_use_precompiled(view_tests ruvo_app_ui_tests ruvo_app_tests ruvo_app_ui_renders)

  # The stand-ins that the view tests start are built like the views.
  ruvo_use_precompiled(views ruvo_relaunch_probe ruvo_modifier_keys_probe ruvo_hot_key_probe)
endif()

# The fuzz targets, whether they replay their corpora as tests or run under afl-fuzz, are built like
# the core libraries.
if(TARGET ruvo_fuzz_targets)
  get_target_property(ruvo_fuzz_programs ruvo_fuzz_targets MANUALLY_ADDED_DEPENDENCIES)
  ruvo_use_precompiled(core ruvo_fuzz_main ${ruvo_fuzz_programs})
endif()

if(RUVO_BUILD_BENCH)
  ruvo_use_precompiled(core ruvo_claude_bench ruvo_registry_bench)
  ruvo_use_precompiled(model ruvo_app_model_bench)
  ruvo_use_precompiled(views ruvo_glyph_paint_bench ruvo_popover_bench ruvo_item_row_list_bench)
endif()
