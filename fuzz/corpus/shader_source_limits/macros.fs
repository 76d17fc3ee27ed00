#define N 4
#define TWICE(x) (x) + (x)
#define JOIN(a, b) a##b
#define CALL TWICE
#define A1 A0 A0
#define A0 t
#undef N
#define N 8
#line 40
float f(float t) { return CALL(TWICE(t)) + JOIN(A, 1) * float(N); }
