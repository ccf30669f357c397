# The static archive: the layers' objects linked into one relocatable object in which every symbol
# but the plugin's interface is local, so a host's own Boost (another version, other settings)
# never binds to the copies of Boost's inline code compiled into the plugin, nor ours to its.
# In a shared library the version script does this (cmake/pushwren.map); in an archive every
# weak definition of a header's function would otherwise be merged with the host's at its link.
#
# pushwren_static_archive(<target>) adds the static library <target> (libpushwren.a) made of
# ${pushwren_layer_objects}.
function(pushwren_static_archive target)
  set(sealed_dir ${PROJECT_BINARY_DIR}/${target}.dir)
  set(objects_list ${sealed_dir}/objects.rsp)
  set(sealed ${sealed_dir}/pushwren.o)
  file(GENERATE OUTPUT ${objects_list} CONTENT "$<JOIN:${pushwren_layer_objects},\n>\n")
  add_custom_command(
    OUTPUT ${sealed}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
            -DOBJECTS_LIST=${objects_list} -DOUTPUT=${sealed}
            -P ${PROJECT_SOURCE_DIR}/cmake/PushwrenSealObjects.cmake
    DEPENDS ${pushwren_layer_objects} ${objects_list} ${PROJECT_SOURCE_DIR}/cmake/PushwrenSealObjects.cmake
    COMMENT "Linking the plugin's objects into one with its internals local"
    VERBATIM)
  add_library(${target} STATIC ${sealed})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME pushwren LINKER_LANGUAGE CXX)
endfunction()
