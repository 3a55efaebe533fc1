/* Answers the shared question first in the probe's link. */
int shared_answer(void) { return 1; }
