/* A program built against an installed driver's development files, as a user
   of the driver builds one: prints the number of cards the driver knows. */
#include <kestly/kestly.h>

#include <stdio.h>

int main(void) {
    printf("%d\n", (int)GetNumCards());
    return 0;
}
