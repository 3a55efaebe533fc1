/* Answers the same question, but comes second in the probe's link, and binds many
 * symbols to itself: ranked by lookups alone it would go ahead of the first and take
 * the question over. */
int shared_answer(void) { return 2; }

#define STEP(n, m) int step_##n(void) { return step_##m() + 1; }
int step_0(void) { return 0; }
STEP(1, 0) STEP(2, 1) STEP(3, 2) STEP(4, 3) STEP(5, 4) STEP(6, 5) STEP(7, 6) STEP(8, 7)
STEP(9, 8) STEP(10, 9) STEP(11, 10) STEP(12, 11) STEP(13, 12) STEP(14, 13) STEP(15, 14)
STEP(16, 15) STEP(17, 16) STEP(18, 17) STEP(19, 18) STEP(20, 19) STEP(21, 20) STEP(22, 21)
STEP(23, 22) STEP(24, 23) STEP(25, 24) STEP(26, 25) STEP(27, 26) STEP(28, 27) STEP(29, 28)
STEP(30, 29) STEP(31, 30) STEP(32, 31)
