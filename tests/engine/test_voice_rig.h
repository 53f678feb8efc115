// Drives a Voice the way the instrument's block processing does (a control tick every
// int(rate)/1000 samples, then one process() per sample) and measures what it renders.
#pragma once

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "sources/voice.h"

namespace voicetest {

constexpr double kPi = 3.14159265358979323846;

// Plain parameter values of the instrument's synth defaults, with "Env" or "Gate" amp mode.
inline void applyDefaults(Voice& v)
{
  v.setParam(1, 1.0);  // volume
  v.setParam(2, 0.0);  // master tune
  v.setParam(3, 0.0);  // portamento
  v.setParam(4, 0.0);  // legato off
  v.setParam(5, 1.0);  // 8'
  v.setParam(6, 0.0);  // saw
  v.setParam(7, 1.0);  // cutoff fully open
  v.setParam(8, 0.0);  // resonance
  v.setParam(9, 0.0);  // filter envelope
  v.setParam(10, 0.0);  // key track
  v.setParam(11, 0.0);  // filter velocity
  v.setParam(12, 0.0);  // single trigger
  v.setParam(13, 0.5);  // decay
  v.setParam(14, 1.0);  // gate amp mode
  v.setParam(15, 0.0);  // amp velocity
}

class Rig
{
public:
  explicit Rig(double rate = 48000.0) : voice(std::make_unique<Voice>()), rate_(rate)
  {
    voice->setSampleRate(rate);
    applyDefaults(*voice);
    tick_ = static_cast<int>(rate) / 1000;
  }

  double rate() const { return rate_; }
  int tickLength() const { return tick_; }
  void param(int index, double value) { voice->setParam(index, value); }
  void noteOn(int note, double velocity = 1.0) { voice->setNoteOn(note, velocity); }
  void noteOff() { voice->setNoteOff(); }

  // Renders n samples with the control ticks falling where the engine puts them.
  std::vector<double> render(int n)
  {
    std::vector<double> out(n);
    for (int i = 0; i < n; i++)
    {
      if (counter_ == 0)
      {
        voice->update(false);
        counter_ = tick_;
      }
      counter_--;
      out[i] = voice->process();
    }
    return out;
  }
  void skip(int n) { render(n); }

  std::unique_ptr<Voice> voice;

private:
  double rate_;
  int tick_;
  int counter_ = 0;
};

inline std::vector<double> slice(const std::vector<double>& x, size_t from, size_t count)
{
  return std::vector<double>(x.begin() + from, x.begin() + from + count);
}

// Frequency from the rising zero crossings (linearly interpolated) over the whole buffer.
inline double zeroCrossingFrequency(const std::vector<double>& x, double rate)
{
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < x.size(); i++)
  {
    if (x[i - 1] < 0.0 && x[i] >= 0.0)
    {
      const double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      count++;
    }
  }
  if (count < 2) return 0.0;
  return (count - 1) * rate / (last - first);
}

// Amplitude of the component at freq, through a Hann window (exact for a steady sinusoid).
inline double amplitudeAt(const std::vector<double>& x, double freq, double rate)
{
  const size_t n = x.size();
  std::complex<double> acc = 0.0;
  double wsum = 0.0;
  for (size_t i = 0; i < n; i++)
  {
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (n - 1));
    acc += w * x[i] * std::polar(1.0, -2.0 * kPi * freq * i / rate);
    wsum += w;
  }
  return 2.0 * std::abs(acc) / wsum;
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio); }

inline double rms(const std::vector<double>& x)
{
  double s = 0.0;
  for (double v : x) s += v * v;
  return x.empty() ? 0.0 : std::sqrt(s / x.size());
}

// Power spectrum (Hann window) of the first power-of-two samples: bin k is k * rate / size.
inline std::vector<double> powerSpectrum(const std::vector<double>& x, size_t size)
{
  std::vector<std::complex<double>> a(size);
  for (size_t i = 0; i < size; i++) a[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * kPi * i / size));
  for (size_t i = 1, j = 0; i < size; i++)
  {
    size_t bit = size >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= size; len <<= 1)
  {
    const std::complex<double> wl = std::polar(1.0, -2.0 * kPi / len);
    for (size_t i = 0; i < size; i += len)
    {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; k++)
      {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
  std::vector<double> p(size / 2 + 1);
  for (size_t k = 0; k <= size / 2; k++) p[k] = std::norm(a[k]);
  return p;
}

}  // namespace voicetest
