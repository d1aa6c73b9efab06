# cmake -DLOCK_DIR=DIR -DNODE_DIR=DIR -P npm-ci.cmake
# Installs the packages LOCK_DIR/package-lock.json pins into NODE_DIR, unless
# the lock file there is the same one already. No browser is downloaded:
# the tests drive Debian's chromium.
foreach(file package.json package-lock.json)
  if(NOT EXISTS ${LOCK_DIR}/${file})
    message(FATAL_ERROR "npm-ci: no ${LOCK_DIR}/${file}")
  endif()
endforeach()
# npm ci leaves node_modules/.package-lock.json: the build's stamp of an
# install, touched when the install is kept.
set(stamp ${NODE_DIR}/node_modules/.package-lock.json)
file(SHA256 ${LOCK_DIR}/package-lock.json wanted)
if(EXISTS ${NODE_DIR}/package-lock.json AND EXISTS ${stamp})
  file(SHA256 ${NODE_DIR}/package-lock.json installed)
  if(installed STREQUAL wanted)
    file(TOUCH ${stamp})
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
