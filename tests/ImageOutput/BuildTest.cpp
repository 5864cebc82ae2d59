/*
 * Passes once the test program links and starts; its body is empty.
 */
#include <gtest/gtest.h>
TEST(ImageOutputBuild, Links) {}
