// feed_step.h - the paper feed's unit: one quarter step of the feed motor,
// in millimetres. The driver moves the paper in these units; what the
// print server gives it in millimetres or rows it converts with this.
#ifndef TAVOLIN_FEED_STEP_H
#define TAVOLIN_FEED_STEP_H

#define FEED_STEP_MM            0.027406

#endif  // TAVOLIN_FEED_STEP_H
