// pass_split_2pass.h - sharing one drop code between the copies of a row in
// the second image pipeline.
//
// Unlike the print data thread's sharing (pass_split.h), which moves drops
// between two codes in place, these take one code and hand back the codes
// of its shares. The random threshold of each call comes from the same
// per-thread source (SplitSeed / SplitRand), so a caller that seeds it gets
// the same shares again.
#ifndef TAVOLIN_PASS_SPLIT_2PASS_H
#define TAVOLIN_PASS_SPLIT_2PASS_H

#include <QtGlobal>

// Two copies: `first` gets the drops that stay (about n x ratio), `second`
// the moved share (about n x (1 - ratio)). img and the last int are unused.
// Returns the carry for the next pixel.
float split_data_2pass(int t, quint8 *img, quint8 *code, float ratio, float carry, quint8 *first,
                       quint8 *second, int unused);

// As split_data_2pass, but the drops of `third` (when given) are taken as
// already placed: only the free count n - g is shared. `third` is cleared
// when the code has no drops and left as it is otherwise.
float split_data_2pass_photo(int t, quint8 *img, quint8 *code, float ratio, float carry, quint8 *first,
                             quint8 *second, quint8 *third, int unused);

#endif  // TAVOLIN_PASS_SPLIT_2PASS_H
