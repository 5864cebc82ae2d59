#pragma once
// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty, formed in double precision.

namespace brevanti {

struct AffineMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineMatrix Rotation(double radians);
    void Map(float& x, float& y) const {
        const double nx = static_cast<double>(a) * x + static_cast<double>(c) * y + tx;
        const double ny = static_cast<double>(b) * x + static_cast<double>(d) * y + ty;
        x = static_cast<float>(nx);
        y = static_cast<float>(ny);
    }
};

}  // namespace brevanti
