# The exit-path suite, for either backend: included by the app folder's list for each.
set(kv_exit_dir ${CMAKE_CURRENT_LIST_DIR})
if(KELVARA_PLATFORM STREQUAL "win32")
  set(kv_exit_hook ${kv_exit_dir}/win32/ExitProbeHook.cpp)
  set(kv_exit_process ${kv_exit_dir}/win32/ProbeProcess.cpp)
else()
  set(kv_exit_hook ${kv_exit_dir}/qt/ExitProbeHook.cpp)
  set(kv_exit_process ${kv_exit_dir}/posix/ProbeProcess.cpp)
endif()

# The entry routine with a watcher that tells a test in another process when the window and an
# exception box are up, and takes the user's actions from standard input.
add_executable(kelvara_exit_probe ${kv_exit_dir}/ExitProbe.cpp ${kv_exit_hook})
target_include_directories(kelvara_exit_probe PRIVATE ${kv_exit_dir})

# Each of these ends the program for good, so they live apart from the window suite.
add_executable(exit_tests ${kv_exit_dir}/FormFixture.cpp ${kv_exit_dir}/ExitPathTest.cpp
                          ${kv_exit_dir}/ProbeProcess.cpp ${kv_exit_process}
                          ${kv_exit_dir}/${KELVARA_PLATFORM}/WindowDriver.cpp)
target_include_directories(exit_tests PRIVATE ${kv_exit_dir})
add_dependencies(exit_tests kelvara kelvara_exit_probe)

if(KELVARA_PLATFORM STREQUAL "win32")
  # The shipped window program itself, driven through its window.
  target_sources(exit_tests PRIVATE ${kv_exit_dir}/win32/ProgramExitTest.cpp)
  target_link_libraries(kelvara_exit_probe PRIVATE kv_app user32)
  target_link_libraries(exit_tests PRIVATE kv_app kv_testsupport kv_main_thread_main comctl32 gdi32 user32)
  # The tests run under wine, which shows the build machine's root as drive Z:.
  target_compile_definitions(exit_tests PRIVATE KELVARA_PROGRAM="Z:$<TARGET_FILE:kelvara>"
                                                KELVARA_EXIT_PROBE="Z:$<TARGET_FILE:kelvara_exit_probe>")
  # The virtual display has no window manager, and wine waits up to 2 s for one whenever one of
  # its managed windows goes away: the probe's windows are left to wine, so that an end is timed
  # as it would be on Windows.
  add_test(NAME exit_probe_unmanaged_windows
           COMMAND ${KELVARA_WINE} reg add "HKCU\\Software\\Wine\\AppDefaults\\kelvara_exit_probe.exe\\X11 Driver"
                   /v Managed /d N /f)
  set_tests_properties(exit_probe_unmanaged_windows PROPERTIES FIXTURES_SETUP exit_probe_display)
  kelvara_discover_tests(exit_tests EACH_IN_ITS_OWN_PROCESS DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui FIXTURES_REQUIRED exit_probe_display)
else()
  target_link_libraries(kelvara_exit_probe PRIVATE kv_app Qt6::Widgets)
  target_sources(exit_tests PRIVATE ${kv_exit_dir}/AppTestMain.cpp)
  target_link_libraries(exit_tests PRIVATE kv_app kv_testsupport Qt6::Widgets GTest::gtest)
  target_compile_definitions(exit_tests PRIVATE KELVARA_PROGRAM="$<TARGET_FILE:kelvara>"
                                                KELVARA_EXIT_PROBE="$<TARGET_FILE:kelvara_exit_probe>")
  kelvara_discover_tests(exit_tests EACH_IN_ITS_OWN_PROCESS DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS gui)
endif()
