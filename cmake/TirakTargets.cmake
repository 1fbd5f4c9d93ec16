# Sources are gathered per folder so that a new file needs no CMake edit.
# Folders named "tests" hold the GoogleTest sources of the folder above them.

function(tirak_collect_sources out root)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${root}/*.cpp ${root}/*.h)
  # Anchored on the folder, so that a checkout path naming "tests" does not matter.
  list(FILTER found EXCLUDE REGEX "^${root}/(.*/)?tests/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One test executable per subsystem folder: <Top>/<folder>/tests/*.cpp
# becomes tirak_<folder>_tests, linked with the given libraries.
function(tirak_add_tests_under top)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB testdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*/tests)
  foreach(testdir ${testdirs})
    get_filename_component(dir ${testdir} DIRECTORY)
    if(IS_DIRECTORY ${testdir})
      file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
      if(test_sources)
        get_filename_component(name ${dir} NAME)
        string(TOLOWER "${top}" toplower)
        string(REPLACE "/" "_" toplower "${toplower}")
        set(target ${toplower}_${name}_tests)
        add_executable(${target} ${test_sources})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} TirakTestMain TirakTesting GTest::gtest GTest::gmock)
        # A folder may name more libraries and targets its tests need.
        get_property(extra_libs GLOBAL PROPERTY tirak_tests_libs_${top}_${name})
        get_property(extra_deps GLOBAL PROPERTY tirak_tests_deps_${top}_${name})
        if(extra_libs)
          target_link_libraries(${target} PRIVATE ${extra_libs})
        endif()
        if(extra_deps)
          add_dependencies(${target} ${extra_deps})
        endif()
        # Tests may declare small QObject helpers of their own.
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        # View tests read the drawn artwork from the build's bundle.
        if(TARGET TirakArtwork)
          add_dependencies(${target} TirakArtwork)
        endif()
        target_compile_definitions(${target} PRIVATE
          TIRAK_TEST_FIXTURES="${dir}/tests/fixtures")
        # Labelled by their top folder, so a run can pick the windows' and
        # programs' tests apart from the models'.
        set_property(GLOBAL APPEND PROPERTY tirak_test_targets_${top} ${target})
        gtest_discover_tests(${target}
          DISCOVERY_MODE PRE_TEST
          DISCOVERY_TIMEOUT 60
          PROPERTIES TIMEOUT 300
                     LABELS ${top}
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TIRAK_UNDER_TEST=1")
      endif()
    endif()
  endforeach()
endfunction()

# The fibers' tests once more, with the fibers compiled for shadow stacks (-fcf-protection) and the
# program marked safe for them, as distributions that build so mark theirs (here the C library's start
# files are not marked, so the mark is asked of the linker): there the fibers switch with swapcontext.
function(tirak_add_fiber_shadow_stack_tests)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fcf-protection=full tirak_has_cf_protection)
  if(NOT tirak_has_cf_protection OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    return()
  endif()
  set(target tirakcore_fiber_shadow_stack_tests)
  add_executable(${target}
    ${CMAKE_SOURCE_DIR}/TirakCore/platform/tests/FiberTest.cpp
    ${CMAKE_SOURCE_DIR}/TirakCore/platform/Fiber.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fcf-protection=full)
  target_compile_definitions(${target} PRIVATE TIRAK_FIBER_SHADOW_STACK_TESTS)
  target_link_options(${target} PRIVATE -Wl,-z,shstk)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "ShadowStack."
    PROPERTIES TIMEOUT 300 LABELS TirakCore)
endfunction()

function(tirak_add_subsystem_tests)
  include(GoogleTest)
  tirak_add_fiber_shadow_stack_tests()
  tirak_add_tests_under(TirakCore LIBS TirakCore)
  tirak_add_tests_under(TirakCore/views LIBS TirakCoreViews)
  tirak_add_tests_under(TirakApp LIBS LomarinApp)
  tirak_add_tests_under(TirakWidgets LIBS TirakWidgetsLib)
  tirak_add_tests_under(TirakWidgets/faces LIBS TirakWidgetsLib)
  # The programs with every test that runs them or draws a view (all but the
  # models' tests, labelled TirakCore): what CI checks in the release build.
  set(targets lomarin tirak-widget-host TirakWidgets)
  foreach(top TirakCore/views TirakApp TirakWidgets TirakWidgets/faces)
    get_property(more GLOBAL PROPERTY tirak_test_targets_${top})
    list(APPEND targets ${more})
  endforeach()
  add_custom_target(tirak-program-and-view-tests DEPENDS ${targets})
endfunction()
