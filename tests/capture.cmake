add_executable(test_capture tests/test_capture.cpp)
target_link_libraries(test_capture PRIVATE vlcore GTest::gtest_main)
target_compile_definitions(test_capture PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vesperlume-capture>")
add_dependencies(test_capture vesperlume-capture)
gtest_discover_tests(test_capture WORKING_DIRECTORY ${VL_STAGE} DISCOVERY_MODE PRE_TEST)

# Killed at random moments (SIGINT and SIGKILL): only complete files under
# final names. A full and a read-only file system (a tmpfs; skipped when
# mounting is not allowed): one line with the reason, earlier frames kept.
add_test(NAME Capture.KilledAnywhereLeavesOnlyCompleteFrames
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/kill_anywhere.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>)
set_tests_properties(Capture.KilledAnywhereLeavesOnlyCompleteFrames PROPERTIES LABELS timing TIMEOUT 120)
add_test(NAME Capture.FullAndReadOnlyDisk
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/full_disk.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>)
set_tests_properties(Capture.FullAndReadOnlyDisk PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The export's faults, a row each: signals whatever ffmpeg does, device
# nodes written through, arguments refused before drawing, an ffmpeg that
# writes nothing, the range past the track's end, the X display lost.
add_test(NAME Capture.ExportFaults
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/export_faults.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>)
set_tests_properties(Capture.ExportFaults PROPERTIES TIMEOUT 180)
# A one-node Slurm cluster started by the test (private ports and state in
# the build tree): scripts/slurm-export.sh --parts 4 --wait against one
# process, and a part that fails twice. Skipped when Slurm is not installed.
add_test(NAME Capture.SlurmExportOnACluster
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/slurm/export_cluster.sh ${CMAKE_SOURCE_DIR} ${VL_STAGE}
    $<TARGET_FILE:vesperlume-capture> ${CMAKE_BINARY_DIR}/slurm-test)
set_tests_properties(Capture.SlurmExportOnACluster PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
  RESOURCE_LOCK slurm_cluster)
