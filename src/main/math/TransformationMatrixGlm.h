#pragma once
// The matrix stack on glm: edited and multiplied in double precision, handed out as floats,
// which are computed again only after the matrices they come from changed.

#include "math/TransformationMatrix.h"

#include <glm/glm.hpp>

#include <vector>

enum class MatrixMode { PROJECTION = 0, VIEW = 1, MODEL = 2 };

class TransformationMatrixGlm : public TransformationMatrix {
public:
    TransformationMatrixGlm();
    // Copies select their own matrix by the copied mode, never the source's.
    TransformationMatrixGlm(const TransformationMatrixGlm& other);
    TransformationMatrixGlm& operator=(const TransformationMatrixGlm& other);
    ~TransformationMatrixGlm() override = default;

    void setProjectionMode() override { setMode(MatrixMode::PROJECTION); }
    void setViewMode() override { setMode(MatrixMode::VIEW); }
    void setModelMode() override { setMode(MatrixMode::MODEL); }
    void loadIdentity() override;
    void setMatrix4(const double* matrix) override;
    const double* getMatrix4() override;
    void translate(double x, double y, double z) override;
    void scale(double x, double y, double z) override;
    void rotateQuaternion(double w, double x, double y, double z) override;
    void rotateX(double degrees) override;
    void rotateY(double degrees) override;
    void rotateZ(double degrees) override;
    void perspective2d() override;
    void perspective2d(double width, double height) override;
    void perspective3d() override;
    void push() override;
    void pop() override;
    const float* getMvp() override;
    const float* getShadowMvp() override;
    const float* getNormalMatrix() override;
    const float* getProjectionMatrix() override;
    const float* getModelMatrix() override;
    const float* getViewMatrix() override;

    // An unknown mode is logged and leaves the selected matrix as it was.
    void setMode(MatrixMode mode);
    MatrixMode getMode() const { return mode; }
    // projection * view * model, in double precision, stored as floats.
    glm::mat4 calculateMvp();

    static size_t getStackSize() { return matrixStack.size(); }

private:
    void selectCurrent();

    glm::mat4 mvp{1.0f};
    glm::dmat4* current;
    glm::dmat4 projection{1.0};
    glm::dmat4 view{1.0};
    glm::dmat4 model{1.0};
    glm::mat4 projectionFloat{1.0f};
    glm::mat4 viewFloat{1.0f};
    glm::mat4 modelFloat{1.0f};
    glm::mat3 normal{1.0f};
    MatrixMode mode = MatrixMode::PROJECTION;
    // Which of the float copies above no longer follow the matrices: a shader program binding
    // reads them all for every draw, and most draws change only the model matrix.
    enum Derived : unsigned { MVP = 1, NORMAL = 2, PROJECTION_FLOAT = 4, VIEW_FLOAT = 8, MODEL_FLOAT = 16, ALL = 31 };
    unsigned stale = ALL;
    // After `current` or one of the matrices changed.
    void changed(unsigned derived = ALL) { stale |= derived; }

    static std::vector<TransformationMatrixGlm> matrixStack;
};
