# One library per subsystem folder: every .cpp file in src/<name> belongs to orvanta_<name>.
function(orvanta_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
    if(sources)
        add_library(orvanta_${name} STATIC ${sources})
        target_include_directories(orvanta_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(orvanta_${name} PUBLIC ${ARGN})
    else()
        add_library(orvanta_${name} INTERFACE)
        target_include_directories(orvanta_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(orvanta_${name} INTERFACE ${ARGN})
    endif()
    # A folder that needs system libraries or extra settings says so in its own library.cmake.
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${name}/library.cmake)
        include(${PROJECT_SOURCE_DIR}/src/${name}/library.cmake)
    endif()
endfunction()

# One GoogleTest program from the given sources. Tests of the Qt-free libraries carry the label
# "core" and also run under the sanitizers.
function(orvanta_test_program program label serial sources)
    if(NOT sources)
        return()
    endif()
    add_executable(${program} ${sources})
    target_link_libraries(${program} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${program} PRIVATE
        ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVANTA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${label} RUN_SERIAL ${serial} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Every .cpp file in tests/<name> goes into tests_<name>, except the *LiveTest.cpp files: they
# measure what a real server (the sound server, an X server) did and when, and go into
# tests_<name>_live, whose tests run one at a time. On a small machine a neighbouring test's
# load stalls the server until it drops audio or key repeats, which these tests would rightly
# take for a fault.
function(orvanta_tests name)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
    set(live_sources ${sources})
    list(FILTER live_sources INCLUDE REGEX "LiveTest\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "LiveTest\\.cpp$")
    if(name STREQUAL "app")
        set(label gui)
    else()
        set(label core)
    endif()
    orvanta_test_program(tests_${name} ${label} FALSE "${sources}" ${ARGN})
    orvanta_test_program(tests_${name}_live ${label} TRUE "${live_sources}" ${ARGN})
endfunction()
