#pragma once
// Width and height of a picture as reported to the exporter (the announced output size).

struct OutputSize {
    double x = 0;  // width
    double y = 0;  // height
};
