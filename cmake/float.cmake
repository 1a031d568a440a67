# Float expressions must round to their type at every step on every target,
# or the battle gives other bytes there. 32-bit x86 computes in the x87 unit's
# 80 bits by default (GCC honours -fexcess-precision=standard only for C), so
# it uses SSE2 instead; a target that would still keep excess precision is
# refused here rather than built to drift.
include(CheckCXXSourceCompiles)

set(QN_FLOAT_OPTIONS)
check_cxx_source_compiles("#if !defined(__i386__)\n#error not 32-bit x86\n#endif\nint main() {}" QN_TARGET_X86_32)
if(QN_TARGET_X86_32)
  set(QN_FLOAT_OPTIONS -msse2 -mfpmath=sse)
endif()

string(JOIN " " CMAKE_REQUIRED_FLAGS ${QN_FLOAT_OPTIONS})
check_cxx_source_compiles("#include <cfloat>\n#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0\n#error excess precision\n#endif\nint main() {}"
                          QN_FLOAT_EVAL_EXACT)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT QN_FLOAT_EVAL_EXACT)
  if(QN_TARGET_X86_32)
    message(FATAL_ERROR "This compiler cannot do float arithmetic in SSE2 on 32-bit x86 (-msse2 -mfpmath=sse): "
                        "x87 float keeps excess precision and the game would not give the same results as on other "
                        "machines. Use a compiler that supports SSE2 float, or build for x86-64.")
  endif()
  message(FATAL_ERROR "Float expressions keep excess precision on this target (FLT_EVAL_METHOD is not 0): the game "
                      "would not give the same results as on other machines.")
endif()
