# Robustness: the start-up path with every asset broken in turn, the real demo
# refusing an asset in fullscreen, a soak of the closing scene, memcheck on a
# short capture. The full six-minute run is scripts/full-run.sh.
add_executable(robustness_startup tests/robustness/startup.cpp)
target_link_libraries(robustness_startup PRIVATE vlcore)
add_executable(robustness_soak tests/robustness/soak.cpp)
target_link_libraries(robustness_soak PRIVATE vlcore)
add_executable(robustness_audio_match tests/robustness/audio_match.cpp)
target_link_libraries(robustness_audio_match PRIVATE PkgConfig::VORBIS)
foreach(t robustness_startup robustness_soak)
  add_dependencies(${t} assets stage_shaders)
endforeach()

# One test per way of breaking a file, so ctest can run them side by side. A
# removed file needs no sanitizer to show a fault; cut files go to the
# sanitizer build, where a read past the data shows.
if(VL_SANITIZE)
  set(VL_SWEEP_MODES empty half)
else()
  set(VL_SWEEP_MODES removed)
endif()
foreach(mode ${VL_SWEEP_MODES})
  vl_add_test(robustness_assets_${mode}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/robustness/asset_sweep.sh ${VL_STAGE}
      $<TARGET_FILE:robustness_startup> ${mode})
endforeach()

# Its own harness: it switches the screen mode and moves the pointer.
vl_add_test(robustness_refused_asset_fullscreen HARNESS
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/robustness/refused_asset.sh ${VL_STAGE}
  LABELS wm timing)

# Freed blocks wait in the sanitizer's quarantine and would read as growth.
set(soak_env "")
if(VL_SANITIZE)
  set(soak_env ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=4")
endif()
vl_add_test(robustness_soak COMMAND robustness_soak 20 WORKING_DIRECTORY ${VL_STAGE} LABELS timing ${soak_env})
if(NOT VL_SANITIZE)
  # memcheck and the sanitizers do not mix: only the plain build runs it.
  vl_add_test(robustness_memcheck
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/robustness/memcheck.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>)
endif()
