# cmake -DCXX=... -DOBJCOPY=... -DNM=... -DOBJECTS_LIST=<file, one object a line> -DOUTPUT=<object>
#   -P PushwrenSealObjects.cmake
# Links the objects into the one relocatable object OUTPUT and makes local every symbol defined
# there that is not the plugin's interface: the hidden ones (all but what carries PUSHWREN_EXPORT),
# and Boost's own that Boost marks visible (its exception classes' type information).
# Section groups are dissolved first: a host's link would otherwise keep its own copy of a group
# of the same name in place of ours, and our local references would point into the copy it threw
# away.
file(STRINGS ${OBJECTS_LIST} objects)
set(linked ${OUTPUT}.linked)
execute_process(COMMAND ${CXX} -r -nostdlib -Wl,--force-group-allocation -o ${linked} ${objects}
                COMMAND_ERROR_IS_FATAL ANY)

# Boost's names among the global definitions, found by their mangled prefix: an entity in the
# namespace boost, its type information, virtual table, guard variable or a thunk into it.
# Unique symbols (static members of templates, statics of inline functions) are made plain weak
# ones: out of their section groups they would clash with a host's own copy at its link, and
# objcopy makes a symbol local only once it is no longer unique.
execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${linked}
                OUTPUT_VARIABLE defined COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" defined "${defined}")
set(boost_symbols "")
set(unique_symbols "")
foreach(line IN LISTS defined)
  if(NOT line MATCHES "^([^ ]+) ([A-Za-z]) ")
    continue()
  endif()
  set(symbol ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2 STREQUAL "u")
    string(APPEND unique_symbols "${symbol}\n")
  endif()
  if(symbol MATCHES "^_Z(T[ISVTHW]|GV|Th[n0-9_]*|Tv[n0-9_]*|TC)?N[KVr]*5boost")
    string(APPEND boost_symbols "${symbol}\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}.unique-symbols "${unique_symbols}")
file(WRITE ${OUTPUT}.boost-symbols "${boost_symbols}")
execute_process(COMMAND ${OBJCOPY} --weaken-symbols=${OUTPUT}.unique-symbols ${linked}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --localize-hidden --localize-symbols=${OUTPUT}.boost-symbols ${linked} ${OUTPUT}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${linked})
