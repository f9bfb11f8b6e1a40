#version 120

// The three bands of the waveform in their colours. The quad spans the
// visible frames along u; v runs across, the upper half showing the left
// channel and the lower half the right one, with the axis in the middle.

uniform vec2 framebufferSize;
uniform int waveformLength;
uniform int textureSize;
uniform int textureStride;
uniform float firstVisualIndex;
uniform float lastVisualIndex;

uniform float allGain;
uniform float lowGain;
uniform float midGain;
uniform float highGain;

uniform vec4 axesColor;
uniform vec4 lowColor;
uniform vec4 midColor;
uniform vec4 highColor;

uniform sampler2D waveformDataTexture;

// Entry i of the waveform, each level from 0 to 1; texels are sampled at
// their centres.
vec4 getWaveformData(float index) {
    float stride = float(textureStride);
    vec2 position = vec2(mod(index, stride) + 0.5, floor(index / stride) + 0.5) / stride;
    return texture2D(waveformDataTexture, position);
}

void main() {
    vec2 uv = gl_TexCoord[0].st;
    vec4 pixel = gl_FragCoord;

    float index = floor(firstVisualIndex + uv.x * (lastVisualIndex - firstVisualIndex)) * 2.0;
    if (uv.y < 0.5) {
        index += 1.0;
    }

    vec4 outputColor = vec4(0.0, 0.0, 0.0, 0.0);
    if (abs(framebufferSize.y / 2.0 - pixel.y) <= 4.0) {
        outputColor.rgb = mix(outputColor.rgb, axesColor.rgb, axesColor.a);
        outputColor.a = 1.0;
    }

    if (index >= 0.0 && index <= float(waveformLength) - 1.0) {
        vec4 unscaled = getWaveformData(index) * allGain;
        vec3 scaled = unscaled.xyz * vec3(lowGain, midGain, highGain);
        float distance = abs((uv.y - 0.5) * 2.0);

        // The bands before the equaliser faintly, then as they sound.
        if (unscaled.x - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, lowColor.rgb, 0.2), 1.0);
        }
        if (unscaled.y - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, midColor.rgb, 0.2), 1.0);
        }
        if (unscaled.z - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, highColor.rgb, 0.2), 1.0);
        }
        if (scaled.x - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, lowColor.rgb, 0.8), 1.0);
        }
        if (scaled.y - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, midColor.rgb, 0.85), 1.0);
        }
        if (scaled.z - distance >= 0.0) {
            outputColor = vec4(mix(outputColor.rgb, highColor.rgb, 0.9), 1.0);
        }
    }
    gl_FragColor = outputColor;
}
