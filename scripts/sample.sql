-- Sample database for `scripts/run --sandbox`: a few tables with keys, a view, routines, a trigger,
-- Japanese names and data. Safe to run again: it rebuilds the database.
DROP DATABASE IF EXISTS velmora_sample;
CREATE DATABASE velmora_sample CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE velmora_sample;

CREATE TABLE 顧客 (
  顧客ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY COMMENT '顧客番号',
  氏名 VARCHAR(50) NOT NULL COMMENT '顧客の氏名',
  メール VARCHAR(100) NULL,
  登録日 DATE NOT NULL DEFAULT (CURRENT_DATE),
  UNIQUE KEY uk_メール (メール)
) ENGINE=InnoDB COMMENT='顧客マスタ';

CREATE TABLE products (
  product_id INT NOT NULL AUTO_INCREMENT,
  name VARCHAR(100) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  stock INT NOT NULL DEFAULT 0,
  PRIMARY KEY (product_id),
  KEY idx_name (name),
  CONSTRAINT chk_price CHECK (price >= 0)
) ENGINE=InnoDB COMMENT='商品';

CREATE TABLE orders (
  order_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  customer_id INT UNSIGNED NOT NULL,
  product_id INT NOT NULL,
  quantity INT NOT NULL,
  ordered_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  note TEXT,
  KEY idx_customer (customer_id),
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES 顧客 (顧客ID),
  CONSTRAINT fk_orders_product FOREIGN KEY (product_id) REFERENCES products (product_id)
) ENGINE=InnoDB COMMENT='受注';

CREATE TABLE order_log (
  log_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  order_id BIGINT NOT NULL,
  logged_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP
);

INSERT INTO 顧客 (氏名, メール, 登録日) VALUES
  ('山田 太郎', 'yamada@example.jp', '2024-04-01'),
  ('佐藤 花子', 'sato@example.jp', '2024-05-12'),
  ('鈴木 一郎', NULL, '2025-01-20');
INSERT INTO products (name, price, stock) VALUES
  ('緑茶 500ml', 150.00, 120), ('ほうじ茶 2L', 320.00, 40), ('抹茶ラテ', 280.50, 0);

DELIMITER //
CREATE TRIGGER trg_orders_ai AFTER INSERT ON orders FOR EACH ROW
BEGIN
  INSERT INTO order_log (order_id) VALUES (NEW.order_id);
END//
CREATE PROCEDURE 受注登録(IN p_customer INT UNSIGNED, IN p_product INT, IN p_qty INT)
BEGIN
  INSERT INTO orders (customer_id, product_id, quantity) VALUES (p_customer, p_product, p_qty);
  UPDATE products SET stock = stock - p_qty WHERE product_id = p_product;
END//
CREATE FUNCTION tax_included(p_price DECIMAL(10,2)) RETURNS DECIMAL(10,2) DETERMINISTIC
  RETURN ROUND(p_price * 1.10, 2)//
DELIMITER ;

CALL 受注登録(1, 1, 3);
CALL 受注登録(2, 2, 1);

CREATE VIEW v_受注一覧 AS
  SELECT o.order_id, c.氏名, p.name AS product, o.quantity, tax_included(p.price) * o.quantity AS 金額
  FROM orders o JOIN 顧客 c ON c.顧客ID = o.customer_id JOIN products p ON p.product_id = o.product_id;
