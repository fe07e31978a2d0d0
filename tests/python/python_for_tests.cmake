# KVX_TEST_PYTHON: the interpreter that runs the Python package's tests and
# examples: the build's own when it has NumPy and pytest, else the system's,
# where scripts/setup.sh installs Debian's python3-numpy and python3-pytest.
if(NOT KVX_TEST_PYTHON)
  set(KVX_TEST_PYTHON /usr/bin/python3)
  foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import numpy, pytest" RESULT_VARIABLE kvx_python_rc
                    OUTPUT_QUIET ERROR_QUIET)
    if(kvx_python_rc EQUAL 0)
      set(KVX_TEST_PYTHON ${candidate})
      break()
    endif()
  endforeach()
  set(KVX_TEST_PYTHON ${KVX_TEST_PYTHON} CACHE FILEPATH "Python with NumPy and pytest, for the package's tests")
endif()
