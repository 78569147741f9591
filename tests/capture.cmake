add_executable(test_capture tests/test_capture.cpp)
target_link_libraries(test_capture PRIVATE vlcore GTest::gtest_main)
target_compile_definitions(test_capture PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vesperlume-capture>")
add_dependencies(test_capture vesperlume-capture)
vl_add_test(test_capture GTEST WORKING_DIRECTORY ${VL_STAGE})

# Killed at random moments (SIGINT and SIGKILL): only complete files under
# final names. A full and a read-only file system (a tmpfs; skipped when
# mounting is not allowed): one line with the reason, earlier frames kept.
vl_add_test(Capture.KilledAnywhereLeavesOnlyCompleteFrames
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/kill_anywhere.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>
  LABELS timing TIMEOUT 120)
vl_add_test(Capture.FullAndReadOnlyDisk
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/full_disk.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>
  SKIP_RETURN_CODE 77 TIMEOUT 120)
# The export's faults, a row each: signals whatever ffmpeg does, device
# nodes written through, arguments refused before drawing, an ffmpeg that
# writes nothing, the range past the track's end, the X display lost.
vl_add_test(Capture.ExportFaults
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/capture/export_faults.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>
  TIMEOUT 180)
# A one-node Slurm cluster started by the test (private ports and state in
# the build tree): scripts/slurm-export.sh --parts 4 --wait against one
# process, and a part that fails twice. Skipped when Slurm is not installed.
vl_add_test(Capture.SlurmExportOnACluster
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/slurm/export_cluster.sh ${CMAKE_SOURCE_DIR} ${VL_STAGE}
    $<TARGET_FILE:vesperlume-capture> ${CMAKE_BINARY_DIR}/slurm-test
  SKIP_RETURN_CODE 77 TIMEOUT 300 LOCKS slurm_cluster)
