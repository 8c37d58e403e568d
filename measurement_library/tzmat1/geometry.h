#pragma once
// Rotation geometry: the frames in which the result page expresses principal directions.
//
// A direction of azimuth a and plunge b (degrees) is the unit vector
// (cos a cos b, sin a cos b, sin b): azimuth counted from axis 1 towards axis 2, plunge positive
// when the third component is. A rotation matrix acts on column vectors (new = r old). All
// matrices are 3 x 3 indexed from 1; outputs are given that shape.

#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

// angle := the four-quadrant arctangent of y / x in radians, in (-pi, pi]. x = 0 gives
// sign(y) pi / 2 (0 when y is 0); x < 0 with y = 0 (also -0) gives pi.
void ArcTan2(float y, float x, float& angle);

// r := the right-handed rotation by angle (degrees) about axis (1 to 3, a unit vector; it is not
// normalised here).
void AxisRotationMatrix(const Vector& axis, float angle, Matrix& r);

// r := the rotation of a tectonic system: a turn by a2 about the horizontal axis at azimuth
// a1 + 90; when a4 is not 0, followed by the turn about axis 3 that brings the direction
// (azimuth a3, plunge a4) back to azimuth a3. Angles in degrees.
void TectonicRotationMatrix(float a1, float a2, float a3, float a4, Matrix& r);

// Azimuth (in [0, 360)) and plunge (in [-90, 90]) in degrees of each column of a; both outputs
// become 1 to 3. A column with no horizontal part has azimuth 0.
void DirectionsFromColumns(const Matrix& a, Vector& azimuths, Vector& plunges);

// r := the rotation from the specimen frame into geographic coordinates for the sampling azimuth
// and dip (degrees) read according to the orientation parameters p (P1, P2 and P3 are used,
// indexed from 1). azimuth and dip are corrected in place: azimuth by (6 - P3) x 30 degrees, and
// dip := 90 - dip when P2 is not 0.
void GeographicRotationMatrix(const Vector& p, float& azimuth, float& dip, Matrix& r);

}  // namespace measurement
