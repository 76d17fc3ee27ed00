#pragma once
// The integer-valued texture enumerations shared by the settings and the texture classes.

enum class TextureType { DIFFUSE = 0, AMBIENT = 1, SPECULAR = 2, NORMAL = 3 };
enum class TextureFormat { RGBA = 0, RGB = 1, DEPTH_COMPONENT = 2, RED = 3 };
enum class TextureWrap { REPEAT = 0, MIRRORED_REPEAT = 1, CLAMP_TO_EDGE = 2, CLAMP_TO_BORDER = 3 };
enum class TextureFilter { NEAREST = 0, LINEAR = 1, MIPMAP = 2 };
enum class TextureTargetType { TEXTURE_2D = 0, TEXTURE_1D_ARRAY = 1 };
// HALF_FLOAT stores 16-bit floats (frame buffers of simulations that need less memory than FLOAT).
enum class TextureDataType { UNSIGNED_BYTE = 0, FLOAT = 1, HALF_FLOAT = 2 };
