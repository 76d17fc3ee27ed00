#include "math/TransformationMatrix.h"

#include "math/TransformationMatrixGlm.h"

TransformationMatrix& TransformationMatrix::getInstance() {
    static TransformationMatrixGlm instance;
    return instance;
}
