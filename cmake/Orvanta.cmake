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

# Every .cpp file in tests/<name> goes into one GoogleTest program, tests_<name>.
# Tests of the Qt-free libraries carry the label "core" and also run under the sanitizers.
function(orvanta_tests name)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(tests_${name} ${sources})
    target_link_libraries(tests_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(tests_${name} PRIVATE
        ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVANTA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(name STREQUAL "app")
        set(labels gui)
    else()
        set(labels core)
    endif()
    gtest_discover_tests(tests_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${labels} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
