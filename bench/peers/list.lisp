;; list workload, 40 rounds of: build a list of the numbers 0 to 299 by
;; pushing, reverse it, mapcar over it to make an association list of
;; squares, look every seventh key up in it; each round's answer is 1254264
(defun entry (x) (cons x (* x x)))
(defun workround (n)
  (let ((l '()) (s 0))
    (dotimes (i n) (push i l))
    (let* ((r (reverse l)) (a (mapcar #'entry r)))
      (do ((k 0 (+ k 7))) ((>= k n)) (incf s (cdr (assoc k a))))
      (+ s (length a) (car r) (car l)))))
(let ((total 0))
  (dotimes (j 40) (incf total (workround 300)))
  (cond ((= total (* 40 1254264)) (write-line "ok") (ext:exit 0))
        (t (format t "~a~%" total) (ext:exit 1))))
