# Fails when a source under one of FOLDERS (a ;-list below ROOT) names the
# core's internals: includes a "core/internal/" header or uses a name of
# their namespaces. Those headers stand on the public include path only
# because merge.h's templates need them.
# usage: cmake -DROOT=DIR -DFOLDERS=a;b -P internal_reach.cmake
set(reached)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "core/internal/|pass_internal::|block_internal::")
    if(lines)
      list(APPEND reached ${source})
    endif()
  endforeach()
endforeach()
if(reached)
  list(JOIN reached "\n  " shown)
  message(FATAL_ERROR "the core's internals are reached from:\n  ${shown}")
endif()
