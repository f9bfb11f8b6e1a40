#pragma once

// A stored value with its typed row id.
template<typename T>
class DbEntity {
  public:
    virtual ~DbEntity() = default;

    bool hasId() const {
        return m_id.isValid();
    }
    const T& getId() const {
        return m_id;
    }
    void setId(T id) {
        m_id = id;
    }

  protected:
    DbEntity() = default;
    explicit DbEntity(T id)
            : m_id(id) {
    }

  private:
    T m_id;
};
