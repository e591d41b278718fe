# kiv_library(NAME [DEPENDENCY...]) makes a static library of every source file in and below the current folder.
function(kiv_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
