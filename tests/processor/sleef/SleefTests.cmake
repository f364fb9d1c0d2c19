# The SLEEF forms test as one function, so that the Linux build
# (tests/processor) and the Windows one (tests/windows) make the same program.
# The AVX and AVX-512 tables are compiled for those extensions and nothing
# else is (sleef/SleefForms.h says why). The aarch64 build (tests/aarch64)
# has its own table of forms.
function(janglebolt_add_sleef_tests target)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        add_executable(${target} ${dir}/../SleefVariantTests.cpp ${dir}/FormsAarch64.cpp)
        target_link_libraries(${target} PRIVATE janglebolt::sleef ${ARGN})
        target_compile_options(${target} PRIVATE ${JANGLEBOLT_WARNING_FLAGS})
        return()
    endif()
    add_executable(${target}
        ${dir}/../SleefVariantTests.cpp
        ${dir}/FormsBaseline.cpp
        ${dir}/FormsAvx.cpp
        ${dir}/FormsAvx512.cpp)
    set_source_files_properties(${dir}/FormsAvx.cpp PROPERTIES COMPILE_OPTIONS -mavx)
    set_source_files_properties(${dir}/FormsAvx512.cpp PROPERTIES COMPILE_OPTIONS -mavx512f)
    target_link_libraries(${target} PRIVATE janglebolt::sleef ${ARGN})
    target_compile_options(${target} PRIVATE ${JANGLEBOLT_WARNING_FLAGS})
endfunction()
