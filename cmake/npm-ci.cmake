# cmake -DLOCK_DIR=DIR -DNODE_DIR=DIR -P npm-ci.cmake
# Installs the packages LOCK_DIR/package-lock.json pins into NODE_DIR, unless
# the lock file there is the same one already.
foreach(file package.json package-lock.json)
  if(NOT EXISTS ${LOCK_DIR}/${file})
    message(FATAL_ERROR "npm-ci: no ${LOCK_DIR}/${file}")
  endif()
endforeach()
file(SHA256 ${LOCK_DIR}/package-lock.json wanted)
if(EXISTS ${NODE_DIR}/package-lock.json AND IS_DIRECTORY ${NODE_DIR}/node_modules)
  file(SHA256 ${NODE_DIR}/package-lock.json installed)
  if(installed STREQUAL wanted)
    return()
  endif()
endif()
file(MAKE_DIRECTORY ${NODE_DIR})
file(COPY ${LOCK_DIR}/package.json ${LOCK_DIR}/package-lock.json DESTINATION ${NODE_DIR})
find_program(npm npm REQUIRED)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PUPPETEER_SKIP_DOWNLOAD=1
    ${npm} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${NODE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # Leave no lock file that would mark a broken install as done.
  file(REMOVE ${NODE_DIR}/package-lock.json)
  message(FATAL_ERROR "npm-ci: npm ci failed with status ${status}")
endif()
